/*
 * Fetches and stores passwords through the desktop keyring, with a copy in memory. m_values holds
 * what is known and m_asked the keys already tried, so a store object asks the keyring for a key
 * at most once.
 */
#include "modules/mainwindow/secretstore.h"

#include <qt5keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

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
    // Marked before the wait: the nested loop runs other events, and a read of the same key from
    // one of them must return at once.
    m_asked.insert(key);
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
    job.setAutoDelete(false);
    // Never the keychain library's plain-file fallback.
    job.setInsecureFallback(false);
    job.setKey(key);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(keyringWaitMs(), &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (job.error() != QKeychain::NoError)
        return QByteArray();
    const QByteArray value = job.binaryData();
    m_values.insert(key, value);
    return value;
}

void CSecretStore::write(const QString& key, const QByteArray& value)
{
    m_values.insert(key, value);
    m_asked.insert(key);
    // On the heap and self-deleting, because this method returns without waiting for the job.
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setBinaryData(value);
    job->start();
}
