// Asks whether the current workspace is to be saved: Yes or No. Escape does
// not leave it; the title-bar button rejects it with the answer -1.
#pragma once

#include <QDialog>

class QEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;

class SaveQuestionDlg : public QDialog
{
    Q_OBJECT

public:
    SaveQuestionDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags);

    // 0 after Yes, 1 after No, -1 when closed otherwise.
    int answer() const { return m_answer; }
    QPushButton* yesButton() const { return m_yes; }
    QPushButton* noButton() const { return m_no; }

public slots:
    virtual void languageChange();
    void okClicked();
    void noClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int m_answer = -1;
    QFrame* m_panel = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
    QLabel* m_question = nullptr;
    QLabel* m_icon = nullptr;
};
