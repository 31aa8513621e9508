// The start-up settings form: whether the start window is shown and whether
// a conversion at the middle price is suggested. It edits the start-up
// parameters it was given and stores its choices on request.
#pragma once

#include <QWidget>

class CEditStartUp;
class CStartUpParameters;
class QCheckBox;

class CMyFormStartUp : public QWidget
{
    Q_OBJECT

public:
    CMyFormStartUp(CEditStartUp* owner, CStartUpParameters* data, QWidget* parent);
    ~CMyFormStartUp() override;

    // The choices into the start-up parameters (nothing is written to disk).
    void SaveData();
    // The start-window box from the start-up parameters.
    void UpdateStartState();
    void setOwner(CEditStartUp* owner) { m_owner = owner; }

    QCheckBox* startWindowBox() const { return m_startWindow; }
    QCheckBox* suggestBox() const { return m_suggest; }

private:
    CEditStartUp* m_owner;
    CStartUpParameters* m_data;
    QCheckBox* m_startWindow;
    QCheckBox* m_suggest;
};
