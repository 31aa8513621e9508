// The settings-row edit controls keep one height whatever their font, take
// their width from the layout, and start with the value they were made with.
#include "modules/mainwindow/shared/fxpropertycombobox.h"
#include "modules/mainwindow/shared/fxpropertydateedit.h"
#include "modules/mainwindow/shared/fxpropertyspinbox.h"
#include "modules/mainwindow/shared/fxpropertytimeedit.h"

#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using Maker = std::function<QWidget*(QWidget*)>;
Q_DECLARE_METATYPE(Maker)

class TestEditControls : public QObject
{
    Q_OBJECT

private slots:
    void height_data();
    void height();
    void startValues();
};

void TestEditControls::height_data()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<int>("pointSize");

    const QList<QPair<const char*, Maker>> makers = {
        {"spin box", [](QWidget* p) { return new CFxPropertySpinBox(p); }},
        {"combo box", [](QWidget* p) { return new CFxPropertyComboBox(p); }},
        {"date edit", [](QWidget* p) { return new CFxPropertyDateEdit(p); }},
        {"date edit with date", [](QWidget* p) { return new CFxPropertyDateEdit(QDate(2020, 2, 29), p); }},
        {"time edit", [](QWidget* p) { return new CFxPropertyTimeEdit(p); }},
        {"time edit with time", [](QWidget* p) { return new CFxPropertyTimeEdit(QTime(23, 59), p); }},
    };
    for (const auto& maker : makers)
        for (int size : {6, 28})
            QTest::addRow("%s, %d pt", maker.first, size) << maker.second << size;
}

void TestEditControls::height()
{
    QFETCH(Maker, make);
    QFETCH(int, pointSize);

    QWidget row;
    auto* layout = new QVBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* control = make(&row);
    QFont font = control->font();
    font.setPointSize(pointSize);
    control->setFont(font);
    layout->addWidget(control);
    row.resize(317, 200);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));

    QCOMPARE(control->height(), 20);
    QCOMPARE(control->width(), 317);
}

void TestEditControls::startValues()
{
    CFxPropertyDateEdit withDate(QDate(2021, 7, 4));
    QCOMPARE(withDate.date(), QDate(2021, 7, 4));
    CFxPropertyDateEdit plain;
    QCOMPARE(plain.date(), QDateEdit().date());
    CFxPropertyTimeEdit withTime(QTime(8, 30));
    QCOMPARE(withTime.time(), QTime(8, 30));
    CFxPropertyTimeEdit plainTime;
    QCOMPARE(plainTime.time(), QTimeEdit().time());
}

QTEST_MAIN(TestEditControls)
#include "tst_editcontrols.moc"
