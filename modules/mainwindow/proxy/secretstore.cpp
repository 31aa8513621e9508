#include "modules/mainwindow/proxy/secretstore.h"

#include <qt5keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace {
// The desktop keyring through the keychain library.
class DesktopKeyring : public CSecretStore::Keyring
{
public:
    bool read(const QString& key, QByteArray* value) override
    {
        QKeychain::ReadPasswordJob job(QString::fromLatin1(CSecretStore::kService));
        job.setAutoDelete(false);
        // Never the keychain library's plain-file fallback.
        job.setInsecureFallback(false);
        job.setKey(key);
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(CSecretStore::keyringWaitMs(), &loop, &QEventLoop::quit);
        job.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (job.error() != QKeychain::NoError)
            return false;
        *value = job.binaryData();
        return true;
    }
    // The keyring's answer is waited for, as a read's is: a value it did not
    // take must be told, not found missing at the next start. A job still
    // running at the end of the wait deletes itself when it finishes.
    bool write(const QString& key, const QByteArray& value) override
    {
        auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(CSecretStore::kService));
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setBinaryData(value);
        auto answer = std::make_shared<int>(Waiting);
        QEventLoop loop;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [answer, &loop](QKeychain::Job* done) {
            *answer = done->error() == QKeychain::NoError ? Kept : Refused;
            loop.quit();
        });
        QTimer::singleShot(CSecretStore::keyringWaitMs(), &loop, &QEventLoop::quit);
        job->start();
        if (*answer == Waiting)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return *answer == Kept;
    }

private:
    enum Answer { Waiting, Kept, Refused };
};

CSecretStore::Keyring*& installedKeyring()
{
    static CSecretStore::Keyring* keyring = nullptr;
    return keyring;
}

CSecretStore::Keyring& keyring()
{
    static DesktopKeyring desktop;
    return installedKeyring() ? *installedKeyring() : desktop;
}
} // namespace

void CSecretStore::setKeyring(Keyring* keeper)
{
    installedKeyring() = keeper;
}

int& CSecretStore::keyringWaitMs()
{
    static int wait = 3000;
    return wait;
}

QByteArray CSecretStore::read(const QString& key)
{
    auto it = m_values.constFind(key);
    if (it != m_values.constEnd())
        return it.value();
    if (m_asked.contains(key))
        return QByteArray();
    m_asked.insert(key);
    QByteArray value;
    if (!keyring().read(key, &value))
        return QByteArray();
    m_values.insert(key, value);
    return value;
}

bool CSecretStore::write(const QString& key, const QByteArray& value)
{
    m_values.insert(key, value);
    m_asked.insert(key);
    return keyring().write(key, value);
}
