#pragma once

#include "Platform/singleinstance/SingleInstance.h"

#include <QStringList>

#include <vector>

// Answers claims and forwards with chosen outcomes and records them; a test plays the other
// processes' requests through `requests`.
class FakeSingleInstance final : public SingleInstance {
public:
    explicit FakeSingleInstance(Claim outcome = Claim::Claimed) : outcome_(outcome) {}

    void setRequests(Requests given) override { requests = std::move(given); }
    Claim claim(const QString& name) override {
        claims.append(name);
        if (outcome_ == Claim::Claimed)
            held = name;
        return outcome_;
    }
    void release() override {
        ++releases;
        held.clear();
    }
    bool holds(const QString& name) const override { return !held.isEmpty() && held == name; }
    Forward forward(const QString& name, const QStringList& uris,
                    std::chrono::milliseconds timeout) override {
        forwards.push_back({name, uris, timeout});
        return forwardOutcome;
    }

    struct Forwarded {
        QString name;
        QStringList uris;
        std::chrono::milliseconds timeout;
    };

    QStringList claims;
    int releases = 0;
    QString held;
    Requests requests;
    std::vector<Forwarded> forwards;
    Forward forwardOutcome = Forward::Answered;

private:
    Claim outcome_;
};
