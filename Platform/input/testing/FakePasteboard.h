#pragma once

#include "Platform/input/Pasteboard.h"

// An in-memory pasteboard. `takeOver` plays another app that copies something.
class FakePasteboard final : public Pasteboard {
public:
    QStringList types() override { return contents.keys(); }
    QByteArray data(const QString& type) override { return contents.value(type); }
    std::optional<QString> string() override {
        if (!contents.contains("text/plain"))
            return std::nullopt;
        return QString::fromUtf8(contents.value("text/plain"));
    }
    bool clear() override {
        if (!writable)
            return false;
        contents.clear();
        ours = true;
        return true;
    }
    bool setString(const QString& text) override {
        if (!writable)
            return false;
        contents = {{"text/plain", text.toUtf8()}};
        ours = true;
        pastes.push_back(text);
        return true;
    }
    bool writeBack(const QMap<QString, QByteArray>& saved) override {
        if (!writable)
            return false;
        contents = saved;
        ours = false;
        ++writeBacks;
        return true;
    }
    bool holdsOwnText(const QString& text) override { return ours && string() == text; }

    void takeOver(const QString& text) {
        contents = {{"text/plain", text.toUtf8()}};
        ours = false;
    }

    QMap<QString, QByteArray> contents;
    bool ours = false;
    bool writable = true;
    QStringList pastes;
    int writeBacks = 0;
};
