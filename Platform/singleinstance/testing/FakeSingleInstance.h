#pragma once

#include "Platform/singleinstance/SingleInstance.h"

#include <QStringList>

// Answers claims with a chosen outcome and records them.
class FakeSingleInstance final : public SingleInstance {
public:
    explicit FakeSingleInstance(Claim outcome = Claim::Claimed) : outcome_(outcome) {}

    Claim claim(const QString& name) override {
        claims.append(name);
        return outcome_;
    }
    void release() override { ++releases; }

    QStringList claims;
    int releases = 0;

private:
    Claim outcome_;
};
