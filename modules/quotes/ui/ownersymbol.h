// The owner-symbol chooser of a price series' property page: another
// instrument name for the series, guarded by a check box.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QStringList>
#include <QWidget>

#include <functional>

class COwnerSymbol : public QWidget
{
    Q_OBJECT

public:
    // names: the instruments the quote server lists, in list order.
    using NameSource = std::function<QStringList()>;

    COwnerSymbol(const QString& name, NameSource names, const QString& enableText, QWidget* parent = nullptr,
                 const char* objectName = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void GetData(bool& mark, QString& name) const;
    void testEnabledData();
    void ClearEnabled();
    void CopyResult();
    void ReCreateListName(const QString& name);
    void createListTypeData();
    static void CreateListExistName(QStringList& list, const QString& name, const QStringList& names);

    QComboBox* nameCombo() const { return m_combo; }
    QCheckBox* enableBox() const { return m_box; }

public slots:
    void activatedText(const QString& text);
    void stateChangedText(int state);

private:
    QComboBox* m_combo;
    QCheckBox* m_box;
    NameSource m_names;
    QString m_name;
    bool m_mark = false;
};
