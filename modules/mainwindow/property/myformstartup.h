// The start-up settings form: whether the start window is shown and which
// workspace the next start opens (a new one, the last run one or one chosen
// from the workspace folder). It edits the start-up parameters it was given
// and stores its choices on request only.
#pragma once

#include <QWidget>

class CEditStartUp;
class CStartUpParameters;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFontMetrics;
class QGroupBox;
class QRadioButton;

class CMyFormStartUp : public QWidget
{
    Q_OBJECT

public:
    CMyFormStartUp(CEditStartUp* owner, CStartUpParameters* data, QWidget* parent);
    ~CMyFormStartUp() override;

    // 0 new workspace, 1 last run workspace, 2 chosen workspace.
    int getStartState() const;
    void setStartState(int mode);
    // The start-window box from the start-up parameters.
    void UpdateStartState();
    // The choices into the start-up parameters (nothing is written to disk);
    // an empty workspace list stores nothing.
    void SaveData();
    void CreateDesktopList();
    void setOwner(CEditStartUp* owner) { m_owner = owner; }

    // The text followed by "..." no wider than width, shortened two
    // characters at a time; "..." alone when nothing fits.
    static QString CutString(const QString& text, int width, const QFontMetrics& metrics);

    QCheckBox* startWindowBox() const { return m_startWindow; }
    QRadioButton* newButton() const { return m_new; }
    QRadioButton* lastButton() const { return m_last; }
    QRadioButton* selectButton() const { return m_select; }
    QComboBox* desktopBox() const { return m_desktops; }

protected slots:
    void CheckControlElements();
    void controlStartWindow(int);

private:
    void TuneRadioButtonWidth(QAbstractButton* button);
    void TuneCheckBoxWidth(QAbstractButton* button);
    static void TuneButtonWidth(QAbstractButton* button, int reserve);

    QGroupBox* m_group;
    QRadioButton* m_new;
    QRadioButton* m_last;
    QRadioButton* m_select;
    QComboBox* m_desktops;
    QCheckBox* m_startWindow;
    CStartUpParameters* m_data;
    CEditStartUp* m_owner;
};
