// The settings page's editor of the remember-login switch: a check box and a
// small button that empties the main window's list of remembered logins once
// the trader confirms. The switch itself reaches the settings only when the
// page hands it on.
#pragma once

#include <QWidget>

class QCheckBox;
class QEvent;
class QPushButton;

class CLastLoginWidget : public QWidget
{
    Q_OBJECT
public:
    CLastLoginWidget(bool remember, QWidget* parent);

    void setParamLastLogin(bool& flag);
    void languageChange();

    bool remember() const { return m_remember; }
    QCheckBox* checkBox() const { return m_rememberBox; }
    QPushButton* clearButton() const { return m_clear; }

public slots:
    void clearLastLoginButtonReleased();
    void saveLastLoginReleased();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCheckBox* m_rememberBox = nullptr;
    QPushButton* m_clear = nullptr;
    bool m_remember = true;
};
