// The proxy settings form inside the proxy page: the switch, host, port,
// login, password, the deadline of one try and the Test button that tries
// the values on the form, applied or not.
#pragma once

#include "modkit/records/corerecords.h"

#include <QWidget>

class CEditTypeLot;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CMyPropertyProxy : public QWidget
{
    Q_OBJECT

public:
    // values: plain texts (no Base64). owner: the page item that made the
    // form (may be null); it hears when the form goes.
    CMyPropertyProxy(CEditTypeLot* owner, const mwiProxyState& values, QWidget* parent);
    ~CMyPropertyProxy() override;

    // A zeroed record filled from the widgets, texts cut to 254 bytes. A
    // port field that holds no port keeps the port the form was opened with.
    void GetData(mwiProxyState& record) const;
    // The port field holds a port (1 to 65535).
    bool HasPort() const;
    // Tells the user, when the proxy is on and its port field holds no
    // port, that the port is refused; true when it did.
    bool RefusePort();

    QCheckBox* enableBox() const { return m_enable; }
    QLineEdit* serverEdit() const { return m_server; }
    QLineEdit* portEdit() const { return m_port; }
    QLineEdit* loginEdit() const { return m_login; }
    QLineEdit* passwordEdit() const { return m_password; }
    QSpinBox* deadlineBox() const { return m_deadline; }
    QPushButton* testButton() const { return m_test; }
    void setOwner(CEditTypeLot* owner) { m_owner = owner; }

    // Longest user name or password: its Base64 form still fits the 254
    // characters of the file and of the answer to the modules.
    enum { MostCredentialCharacters = 189 };

protected slots:
    void CheckEnableData(int);
    void RunTest();
    void TestString(const QString&);

private:
    CEditTypeLot* m_owner;
    int m_openedPort = 0;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QSpinBox* m_deadline = nullptr;
    QPushButton* m_test = nullptr;
};
