#pragma once

#include "core/platform/secure_store.h"

// The secure store over QtKeychain: the macOS Keychain, or the Secret Service on Linux. Every item
// lives under one service name; QtKeychain's plain-text fallback stays off.
class KeychainStore : public SecureStore {
public:
    static constexpr auto serviceName = "MerovaneCRM";

    explicit KeychainStore(QString service = QString::fromLatin1(serviceName));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString _service;
};
