// The editors of a settings page, built on the page view's copy: what each
// shows of its value block, what it writes back on apply, the limits of the
// real-number field, the calendar rule of the date editor, the language's
// font size correction, the choice list's bounds, and the page view around
// them (one group box per group, unknown types left out, the left line).
#include "modules/mainwindow/property/numbereditors.h"
#include "modules/mainwindow/property/propertyeditors.h"
#include "modules/mainwindow/property/propertygroup.h"
#include "modules/mainwindow/property/propertypage.h"
#include "modules/mainwindow/shared/fxatopcombobox.h"
#include "modules/mainwindow/shared/fxintpropspinbox.h"
#include "modules/mainwindow/shared/fxpropertycombobox.h"
#include "modules/mainwindow/shared/fxpropertydateedit.h"
#include "modules/mainwindow/shared/fxpropertytimeedit.h"
#include "modules/mainwindow/skinterminaldata.h"

#include "modkit/gui/propertyhead.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/refusedkeys.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDoubleValidator>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QSpinBox>
#include <QLineEdit>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// Tests the property editors against the value blocks they show and write. Page builds a whole
// view from a head and reaches editors and blocks by item index in the view's copy; Loose makes a
// group box for a single editor on a record whose block the test owns. A typical test builds the
// editor, works its widget, calls GetItem to apply and compares the block. The small module here
// is what the fake core is attached to. init sets the C locale and English for a test, and a test
// that needs another locale or language sets it before building the editor.
class CEditorsModule : public CModule
{
public:
    CEditorsModule() : CModule("Editors", 1, 0, 0, "Editors", "CEditorsTest") {}
};
} // namespace

FX_DECLARE_MODULE(CEditorsModule)

namespace {
QVector<unsigned short> utf16(const QString& text)
{
    // One unit more than the text, all zero at first, so the copy is terminated without a further
    // step.
    QVector<unsigned short> units(text.size() + 1, 0);
    std::memcpy(units.data(), text.utf16(), size_t(text.size()) * 2);
    return units;
}

// A page of one group the test fills, and the view built on its copy.
struct Page
{
    // Declared before the view, so the view is destroyed first.
    std::unique_ptr<CPropertyHead> head;
    std::unique_ptr<CPropertyPage> view;
    int group = 0;

    Page()
    {
        // The page has no owner here; the tests call the editors directly.
        CORE_OBJECT_SYSTEM owner{nullptr, nullptr};
        head.reset(new CPropertyHead(utf16("Page").data(), utf16("").data(), utf16("").data(), owner));
        group = head->CreatePropertyGroup("Group");
    }
    // Call it after the items have been added: the view works on a copy of the head, and the copy
    // does not follow later additions.
    void build() { view.reset(new CPropertyPage(*head, nullptr)); }
    // The view's copy of an item and its editor.
    PROPERTY* item(int index) const { return view->head().getPropertyItem(0, index); }
    // Looks the editor up by the record of the item. The cast gives null when there is no editor
    // or it is of another type, so a test can check both at once.
    template <typename Editor> Editor* editor(int index) const
    {
        return dynamic_cast<Editor*>(view->findProperty(item(index)));
    }
    // The cast is unchecked: Block has to be the value type that belongs to the item's type.
    template <typename Block> Block* block(int index) const { return static_cast<Block*>(item(index)->value); }
};

// An editor on a record the test makes itself, in a group box of its own.
struct Loose
{
    PROPERTY record;
    PROPERTY_GROUP groupRecord;
    std::unique_ptr<CPropertyGroup> group;

    // Zeroed records give empty names and index 0. The value pointer is kept as given, so the
    // block must outlive the editor, which writes into it on apply. The tests declare the editor
    // after the Loose, so it is destroyed before its group box.
    Loose(uint32_t type, void* value)
    {
        std::memset(&record, 0, sizeof(record));
        std::memset(&groupRecord, 0, sizeof(groupRecord));
        // Set by hand because the zeroed record would mean a disabled group.
        groupRecord.enabled = 1;
        record.type = type;
        record.value = value;
        group.reset(new CPropertyGroup(&groupRecord, nullptr, "Loose"));
    }
};

void setLanguage(fxtest::CFakeCore& core, const char* language)
{
    core.Answer(CORE_GET_COUNT_LANGUAGE, [](void*, FX_WPARAM w, FX_LPARAM) {
        reinterpret_cast<coreLanguageList*>(w)->count = 1;
        return 0;
    });
    // Keeps the pointer and not the text, so the caller's string has to live as long as the answer
    // may be asked for.
    core.Answer(CORE_GET_LIST_LANGUAGE, [language](void*, FX_WPARAM w, FX_LPARAM) {
        auto* list = reinterpret_cast<coreLanguageList*>(w);
        std::strcpy(list->list[0].name, language);
        list->list[0].current = 1;
        return 0;
    });
    // Sent after both answers are in place, so a module that asks for its language on start gets
    // this one.
    module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
}

// Types text key by key, or pastes it whole, into widget (the field, or
// the spin box that holds it).
void enter(QWidget* widget, const QString& text, bool paste)
{
    // A paste reaches the field in one piece, while typed keys are judged one by one. The same
    // text can therefore end differently: in a whole-number field "1.5" typed leaves 1, but pasted
    // it is refused whole.
    if (paste) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(widget, text);
    }
}

// Reads the colour from the palette and not from pixels, so the widget need not be shown.
QColor fieldColour(QWidget* widget)
{
    return widget->palette().brush(widget->backgroundRole()).color();
}
} // namespace

class TestPropertyEditors : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::CFakeCore> m_core;

private slots:
    void init()
    {
        // The default locale is global to the process, and the real-number editor reads and writes
        // its text by it.
        QLocale::setDefault(QLocale::c());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        setLanguage(*m_core, "English");
    }
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        m_core.reset();
    }

    void intEditor();
    void intNameCut();
    void doubleShown_data();
    void doubleShown();
    void doubleTyped_data();
    void doubleTyped();
    void doubleRatings();
    void doubleKeys_data();
    void doubleKeys();
    void intKeys_data();
    void intKeys();
    void dateTime();
    void dateTimeLastDay_data();
    void dateTimeLastDay();
    void fontSizes_data();
    void fontSizes();
    void fontFamilies();
    void listRows_data();
    void listRows();
    void listRecreate();
    void listBadCounts_data();
    void listBadCounts();
    void stringCut();
    void colour();
    void boolean();
    void widgetArea();
    void identity();
    void viewOfGroups();
};

void TestPropertyEditors::intEditor()
{
    Page page;
    // The numbers are value, minimum and maximum; the last argument makes the item read-only,
    // which disables its spin box.
    page.head->AddPropertyIntItem(page.group, utf16("Width").data(), utf16("Line width").data(), 5, 1, 10, true);
    page.head->AddPropertyIntItem(page.group, utf16("Depth").data(), utf16("").data(), 3, 1, 10, false);
    page.build();
    auto* locked = page.editor<CPropertyIntItem>(0);
    auto* open = page.editor<CPropertyIntItem>(1);
    QVERIFY(locked && open);
    QVERIFY(!locked->spinBox()->isEnabled());
    QVERIFY(open->spinBox()->isEnabled());
    QCOMPARE(locked->spinBox()->value(), 5);
    QCOMPARE(locked->spinBox()->minimum(), 1);
    QCOMPARE(locked->spinBox()->maximum(), 10);
    QCOMPARE(locked->label()->width(), 131);
    // Read-only still writes the (unchanged) value.
    page.block<PROPERTY_INT_VALUE>(0)->value = 0;
    // The block was set to 0 by hand, so the 5 read next can only have come from the spin box.
    locked->GetItem();
    QCOMPARE(page.block<PROPERTY_INT_VALUE>(0)->value, 5);

    // The owner sends a value above the range: stored as sent, shown at the
    // bound, and the next apply stores the bound.
    PROPERTY sent = *page.item(1);
    PROPERTY_INT_VALUE above{50, 0, 0};
    // The copied record still pointed at the view's own block. Redirecting it to a local one keeps
    // that block unchanged until SetItem.
    sent.value = &above;
    open->SetItem(&sent);
    QCOMPARE(page.block<PROPERTY_INT_VALUE>(1)->value, 50);
    // The sent block has 0 for both bounds; they are not taken over, and the item keeps its range
    // of 1 to 10.
    QCOMPARE(page.block<PROPERTY_INT_VALUE>(1)->maximum, 10);
    QCOMPARE(open->spinBox()->value(), 10);
    open->GetItem();
    QCOMPARE(page.block<PROPERTY_INT_VALUE>(1)->value, 10);
    // Another item's record changes nothing.
    sent.type = PROPERTY_DOUBLE;
    // 2 lies within the range, so it would show up in the block if the record of another type were
    // accepted.
    above.value = 2;
    open->SetItem(&sent);
    QCOMPARE(page.block<PROPERTY_INT_VALUE>(1)->value, 10);
}

void TestPropertyEditors::intNameCut()
{
    const QString name = "A name much too long to stand beside its number field";
    Page page;
    page.head->AddPropertyIntItem(page.group, utf16(name).data(), utf16("").data(), 1, 0, 9, false);
    page.head->AddPropertyIntItem(page.group, utf16("Short").data(), utf16("").data(), 1, 0, 9, false);
    page.build();
    QLabel* cut = page.editor<CPropertyIntItem>(0)->label();
    QVERIFY(cut->text().endsWith("..."));
    QVERIFY(cut->text().size() < name.size());
    // Measured in the label's own font: the cut text, dots included, has to fit the label's 131
    // pixels.
    QVERIFY(QFontMetrics(cut->font()).horizontalAdvance(cut->text()) <= 131);
    QCOMPARE(cut->toolTip(), name);
    QLabel* whole = page.editor<CPropertyIntItem>(1)->label();
    QCOMPARE(whole->text(), QString("Short"));
    // A name that fits gets no tooltip; the full name is offered there only when the label had to
    // shorten it.
    QVERIFY(whole->toolTip().isEmpty());
}

void TestPropertyEditors::doubleShown_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("readBack");
    // An apply reads the field and not the original number, so the untouched 3.14159 is stored as
    // 3.14.
    QTest::newRow("precision 2") << 3.14159 << 2 << "C" << "3.14" << 3.14;
    QTest::newRow("precision 2, German") << 3.14159 << 2 << "de_DE" << "3,14" << 3.14;
    // Precision -1 selects the free format with six significant digits: 1234567 is shown as
    // 1.23457e+06, and applying that text stores 1234570.
    QTest::newRow("free format") << 1234567.0 << -1 << "C" << "1.23457e+06" << 1234570.0;
}

void TestPropertyEditors::doubleShown()
{
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    QFETCH(double, readBack);
    // Has to come before the editor is built, as the text is written with the locale's decimal
    // mark at that point.
    QLocale::setDefault(QLocale(locale));
    Page page;
    page.head->AddPropertyDoubleItem(page.group, utf16("Rate").data(), utf16("").data(), value, false, precision,
                                     false);
    page.build();
    auto* editor = page.editor<CPropertyDoubleItem>(0);
    QVERIFY(editor);
    QCOMPARE(editor->lineEdit()->text(), shown);
    editor->GetItem();
    QCOMPARE(page.block<PROPERTY_DOUBLE_VALUE>(0)->value, readBack);
}

void TestPropertyEditors::doubleTyped_data()
{
    QTest::addColumn<int>("precision");
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("typed");
    // What the block holds after the last key and before GetItem; the next column is what it holds
    // after GetItem.
    QTest::addColumn<double>("whileTyping");
    QTest::addColumn<double>("applied");
    // With a fixed precision the range holds on apply as well.
    QTest::newRow("500 in 0..100, precision 2") << 2 << 150.0 << "500" << 100.0 << 100.0;
    // 100.5 has an allowed number of decimals but is still above the maximum, so it is stored as
    // 100.
    QTest::newRow("100.5 in 0..100, precision 2") << 2 << 150.0 << "100.5" << 100.0 << 100.0;
    // An acceptable text leaves the block to the apply.
    QTest::newRow("50 in 0..100, precision 2") << 2 << 150.0 << "50" << 150.0 << 50.0;
    // In the free format the range does not hold: 500 goes into the block while typing and stays
    // there on apply.
    QTest::newRow("500 in 0..100, free format") << -1 << 150.0 << "500" << 500.0 << 500.0;
}

void TestPropertyEditors::doubleTyped()
{
    QFETCH(int, precision);
    QFETCH(double, start);
    QFETCH(QString, typed);
    QFETCH(double, whileTyping);
    QFETCH(double, applied);
    // The start value of 150 lies outside the range 0 to 100, so the editor opens with a value its
    // own range does not allow.
    PROPERTY_DOUBLE_VALUE value{start, 0.0001, 0, 100, precision};
    Loose loose(PROPERTY_DOUBLE, &value);
    std::unique_ptr<CPropertyItem> editor(loose.group->createItem(&loose.record));
    auto* real = dynamic_cast<CPropertyDoubleItem*>(editor.get());
    QVERIFY(real);
    // Out of range when built: red until the first edit.
    QCOMPARE(fieldColour(real->lineEdit()), QColor(Qt::red));
    real->lineEdit()->clear();
    QTest::keyClicks(real->lineEdit(), typed);
    QCOMPARE(fieldColour(real->lineEdit()), QColor(Qt::white));
    // The text stays as typed even where the block was held at a bound.
    QCOMPARE(real->lineEdit()->text(), typed);
    // For "500" at precision 2, the texts "5" and "50" are acceptable and leave the block at 150;
    // the third key goes past 100, and the block takes the bound.
    QCOMPARE(value.value, whileTyping);
    real->GetItem();
    QCOMPARE(value.value, applied);
    // The limits are compared as well, because holding a value at a bound must not alter the
    // bound.
    QCOMPARE(value.minimum, 0.0);
    QCOMPARE(value.maximum, 100.0);
}

void TestPropertyEditors::doubleRatings()
{
    PROPERTY_DOUBLE_VALUE fixed{1, 0.0001, 0, 100, 2};
    Loose loose(PROPERTY_DOUBLE, &fixed);
    std::unique_ptr<CPropertyItem> editor(loose.group->createItem(&loose.record));
    QDoubleValidator* rating = dynamic_cast<CPropertyDoubleItem*>(editor.get())->validator();
    QCOMPARE(rating->decimals(), 2);
    QString text = "500";
    int at = 3;
    // A number above the range is rated unfinished and not invalid, which is why it can stand in
    // the field while typing.
    QCOMPARE(rating->validate(text, at), QValidator::Intermediate);

    PROPERTY_DOUBLE_VALUE free{1, 0.0001, 0, 100, -1};
    Loose other(PROPERTY_DOUBLE, &free);
    std::unique_ptr<CPropertyItem> freeEditor(other.group->createItem(&other.record));
    // Without a fixed precision the validator allows 1000 decimals, in practice no limit.
    QCOMPARE(dynamic_cast<CPropertyDoubleItem*>(freeEditor.get())->validator()->decimals(), 1000);

    // Typed with a point where the locale writes a comma: the comma at once,
    // the cursor at the end.
    QLocale::setDefault(QLocale("de_DE"));
    // Built after the locale change, so that the editor works with the comma from the start.
    PROPERTY_DOUBLE_VALUE german{1, 0.0001, 0, 100, 2};
    Loose third(PROPERTY_DOUBLE, &german);
    std::unique_ptr<CPropertyItem> germanEditor(third.group->createItem(&third.record));
    QLineEdit* field = dynamic_cast<CPropertyDoubleItem*>(germanEditor.get())->lineEdit();
    field->clear();
    QTest::keyClicks(field, "1.5");
    QCOMPARE(field->text(), QString("1,5"));
    // Three characters are in the field, so position 3 is behind the last one.
    QCOMPARE(field->cursorPosition(), 3);
    germanEditor->GetItem();
    QCOMPARE(german.value, 1.5);
    QCOMPARE(CPropertyDoubleItem::FixStringToLocale("2.25"), QString("2,25"));
}

void TestPropertyEditors::doubleKeys_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");
    // The refused pieces in order. Keys that follow a refused one join its piece, so "12a5" gives
    // the single entry "a5" and not two.
    QTest::addColumn<QStringList>("notTaken");
    const QStringList none;
    // The price of a line: "." is the decimal mark in every locale, the
    // locale's own as well.
    for (const char* locale : {"C", "en_US", "de_DE", "fr_FR"}) {
        const QString name(locale);
        // The mark the field is expected to show: a comma for German and French, so "1.2345"
        // appears there as "1,2345".
        const QString point(QLocale(name).decimalPoint());
        QTest::addRow("%s: 1.2345 typed", locale)
            << name << -1 << "1.2345" << false << "1" + point + "2345" << 1.2345 << none;
        // Precision 4 leaves room for the four pasted decimals.
        QTest::addRow("%s: 1.2345 pasted", locale)
            << name << 4 << "1.2345" << true << "1" + point + "2345" << 1.2345 << none;
        QTest::addRow("%s: 1%s25 typed", locale, qPrintable(point))
            << name << 2 << "1" + point + "25" << false << "1" + point + "25" << 1.25 << none;
        // A key refused after digits: neither it nor what follows is taken.
        QTest::addRow("%s: a letter typed", locale)
            << name << -1 << "12a5" << false << "12" << 12.0 << QStringList{"a5"};
        QTest::addRow("%s: a blank typed", locale)
            << name << -1 << "12 500" << false << "12" << 12.0 << QStringList{" 500"};
        QTest::addRow("%s: a decimal past the precision", locale)
            << name << 2 << "1.2345" << false << "1" + point + "23" << 1.23 << QStringList{"45"};
        // A text that does not read whole is never stored as some other
        // number: the head that reads, or the value as it was.
        QTest::addRow("%s: an exponent left open", locale)
            << name << -1 << "3e" << false << "3e" << 3.0 << QStringList{"e"};
        // The minus may stand in the field as the start of a number, but nothing in it reads as
        // one. The block keeps its 7, and the sign is reported as not taken.
        QTest::addRow("%s: a lone minus", locale) << name << -1 << "-" << false << "-" << 7.0 << QStringList{"-"};
    }
    // Where "," groups, it never joins decimals to the whole number, nor is
    // it kept in a text nothing reads.
    for (const char* locale : {"C", "en_US"}) {
        QTest::addRow("%s: 12,5 typed", locale)
            << QString(locale) << -1 << "12,5" << false << "12" << 12.0 << QStringList{",5"};
        // A paste is refused whole: the cleared field stays empty and the block keeps its 7.
        QTest::addRow("%s: 12,5 pasted", locale)
            << QString(locale) << -1 << "12,5" << true << "" << 7.0 << QStringList{"12,5"};
        // The first comma ends the input, so the ",234.5" after it is one refused piece and 1 is
        // stored, not 1234.5.
        QTest::addRow("%s: 1,234.5 typed", locale)
            << QString(locale) << -1 << "1,234.5" << false << "1" << 1.0 << QStringList{",234.5"};
    }
    for (const char* locale : {"de_DE", "fr_FR"}) {
        // In these locales the comma already is the decimal mark, and a point counts as one too.
        // The second mark is therefore refused, together with the 5 behind it.
        QTest::addRow("%s: a second decimal mark", locale)
            << QString(locale) << -1 << "1,5.5" << false << "1,5" << 1.5 << QStringList{".5"};
        QTest::addRow("%s: 12,5 pasted", locale) << QString(locale) << -1 << "12,5" << true << "12,5" << 12.5 << none;
    }
}

void TestPropertyEditors::doubleKeys()
{
    QFETCH(QString, locale);
    QFETCH(int, precision);
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    QFETCH(QStringList, notTaken);
    QLocale::setDefault(QLocale(locale));
    // The value 7 is what a text without a number must leave in place. The wide range keeps the
    // limits out of these rows.
    PROPERTY_DOUBLE_VALUE value{7, 0.0001, -100000, 100000, precision};
    Loose loose(PROPERTY_DOUBLE, &value);
    std::unique_ptr<CPropertyItem> editor(loose.group->createItem(&loose.record));
    auto* real = dynamic_cast<CPropertyDoubleItem*>(editor.get());
    QVERIFY(real);
    // Emptied first, so a refused paste shows as an empty text and not as the old number.
    real->lineEdit()->clear();
    enter(real->lineEdit(), typed, paste);
    QCOMPARE(real->lineEdit()->text(), shown);
    real->GetItem();
    QCOMPARE(value.value, stored);
    // Compared after the apply, because the "e" of "3e" still stands in the field and yet must be
    // listed as not taken.
    QCOMPARE(real->refusedKeys()->notTaken(), notTaken);
    // The field says what was not taken.
    if (!notTaken.isEmpty())
        QVERIFY2(real->refusedKeys()->lastNote().contains('"' + notTaken.last() + '"'),
                 qPrintable(real->refusedKeys()->lastNote()));
}

void TestPropertyEditors::intKeys_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("notTaken");
    for (const char* locale : {"C", "en_US", "de_DE", "fr_FR"}) {
        const QString name(locale);
        QTest::addRow("%s: 15 typed", locale) << name << "15" << false << 15 << QStringList();
        // The digit 1 is taken, the point is refused and the 5 joins it. The result is 1, not 15.
        QTest::addRow("%s: 1.5 typed", locale) << name << "1.5" << false << 1 << QStringList{".5"};
        QTest::addRow("%s: 1,5 typed", locale) << name << "1,5" << false << 1 << QStringList{",5"};
        QTest::addRow("%s: 2 5 typed", locale) << name << "2 5" << false << 2 << QStringList{" 5"};
        // The paste is refused as a whole, so the starting value of 4 is what the apply stores.
        QTest::addRow("%s: 1.5 pasted", locale) << name << "1.5" << true << 4 << QStringList{"1.5"};
        QTest::addRow("%s: 1,5 pasted", locale) << name << "1,5" << true << 4 << QStringList{"1,5"};
    }
}

void TestPropertyEditors::intKeys()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(int, stored);
    QFETCH(QStringList, notTaken);
    QLocale::setDefault(QLocale(locale));
    Page page;
    // Starts at 4, a value no accepted key in the rows leads to, so a stored 4 means the input was
    // refused.
    page.head->AddPropertyIntItem(page.group, utf16("Count").data(), utf16("").data(), 4, 0, 10000, false);
    page.build();
    auto* editor = page.editor<CPropertyIntItem>(0);
    QVERIFY(editor);
    CFxIntPropSpinBox* box = editor->spinBox();
    // Typed over the whole text, as after a click and select-all.
    box->selectAll();
    // With the whole text selected, the first accepted digit replaces the 4; a refused paste
    // leaves it standing.
    enter(box, typed, paste);
    editor->GetItem();
    QCOMPARE(page.block<PROPERTY_INT_VALUE>(0)->value, stored);
    QCOMPARE(box->refusedKeys()->notTaken(), notTaken);
}

void TestPropertyEditors::dateTime()
{
    PROPERTY_DATETIME_VALUE before{-5};
    Loose loose(PROPERTY_DATETIME, &before);
    std::unique_ptr<CPropertyItem> editor(loose.group->createItem(&loose.record));
    auto* moment = dynamic_cast<CPropertyDateTimeItem*>(editor.get());
    QVERIFY(moment);
    // The block itself is raised from -5 to 1 when the editor is built, before any apply.
    QCOMPARE(before.seconds, 1);
    QCOMPARE(moment->dateEdit()->date(), QDate(1970, 1, 1));
    // One second after the epoch, read as UTC; the machine's time zone plays no part.
    QCOMPARE(moment->timeEdit()->time(), QTime(0, 0, 1));
    QVERIFY(moment->dateEdit()->calendarPopup());

    // A date up to 1970 counts as 1971.
    moment->dateEdit()->setDate(QDate(1965, 6, 15));
    moment->timeEdit()->setTime(QTime(12, 30, 0));
    moment->GetItem();
    QCOMPARE(QDateTime::fromSecsSinceEpoch(before.seconds, Qt::UTC), QDateTime(QDate(1971, 6, 15), QTime(12, 30), Qt::UTC));
    // The correction also appears in the field, and only the year has moved: 15 June 1965 becomes
    // 15 June 1971.
    QCOMPARE(moment->dateEdit()->date(), QDate(1971, 6, 15));

    // A leap day after 1971 must pass through unchanged, seconds included.
    moment->dateEdit()->setDate(QDate(2024, 2, 29));
    moment->timeEdit()->setTime(QTime(23, 59, 58));
    moment->GetItem();
    QCOMPARE(before.seconds, int32_t(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58), Qt::UTC).toSecsSinceEpoch()));
    // The date field and the time field are separate stops in the tab order.
    QCOMPARE(moment->GetChildrenWidgets().size(), size_t(2));
}

void TestPropertyEditors::dateTimeLastDay_data()
{
    QTest::addColumn<QDate>("typed");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QDateTime>("stored");
    // INT32_MAX seconds after the epoch is 19 January 2038, 03:14:07 UTC.
    const QDateTime last = QDateTime::fromSecsSinceEpoch(INT32_MAX, Qt::UTC);
    QTest::newRow("the day before") << QDate(2038, 1, 18) << QTime(23, 59, 59)
                                    << QDateTime(QDate(2038, 1, 18), QTime(23, 59, 59), Qt::UTC);
    QTest::newRow("the last second") << QDate(2038, 1, 19) << QTime(3, 14, 7) << last;
    // One second past the limit is held at the limit; it must not wrap round to a negative number.
    QTest::newRow("later that day") << QDate(2038, 1, 19) << QTime(3, 14, 8) << last;
    // The date alone is already past the limit, whatever the time.
    QTest::newRow("a later year") << QDate(2040, 1, 1) << QTime(12, 0) << last;
}

// The record keeps seconds in a signed 32-bit word: nothing after its last
// second can be typed or stored, and a new editor shows what was stored.
void TestPropertyEditors::dateTimeLastDay()
{
    QFETCH(QDate, typed);
    QFETCH(QTime, time);
    QFETCH(QDateTime, stored);
    PROPERTY_DATETIME_VALUE value{5};
    Loose loose(PROPERTY_DATETIME, &value);
    std::unique_ptr<CPropertyItem> editor(loose.group->createItem(&loose.record));
    auto* moment = dynamic_cast<CPropertyDateTimeItem*>(editor.get());
    QVERIFY(moment);
    // The date field can stop only at a whole day, so the seconds after 03:14:07 on that day have
    // to be cut on apply.
    QCOMPARE(moment->dateEdit()->maximumDate(), QDate(2038, 1, 19));
    moment->dateEdit()->setDate(typed);
    moment->timeEdit()->setTime(time);
    moment->GetItem();
    QCOMPARE(QDateTime::fromSecsSinceEpoch(value.seconds, Qt::UTC), stored);
    QCOMPARE(moment->dateEdit()->date(), stored.date());

    // A second editor on the same record shows that the stored number is read back as the same
    // moment.
    std::unique_ptr<CPropertyItem> again(loose.group->createItem(&loose.record));
    auto* shown = dynamic_cast<CPropertyDateTimeItem*>(again.get());
    QCOMPARE(shown->dateEdit()->date(), stored.date());
    QCOMPARE(shown->timeEdit()->time(), stored.time());
}

void TestPropertyEditors::fontSizes_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown"); // empty: the first size entry
    QTest::addColumn<int>("applied"); // 0: the first entry's own size
    QTest::newRow("listed size") << "English" << 12 << "12" << 12;
    // 13 is not among the sizes offered, so the box falls back to its first entry, and an apply
    // stores that entry's size.
    QTest::newRow("13 is no standard size") << "English" << 13 << "" << 0;
    // For Chinese the screen adds 2 and the apply takes it off again: 8 is shown as 10 and stored
    // as 8.
    QTest::newRow("Chinese: 8 shows 10, stays 8") << "Chinese (Simplified)" << 8 << "10" << 8;
}

void TestPropertyEditors::fontSizes()
{
    QFETCH(QString, language);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, applied);
    // A named variable and not a temporary, because setLanguage keeps only the pointer to these
    // characters.
    const QByteArray name = language.toLatin1();
    setLanguage(*m_core, name.constData());
    PROPERTY_FONT_VALUE value;
    std::memset(&value, 0, sizeof(value));
    // A family this machine really has, so the size is what the test is about and not a font
    // substitution.
    const QString family = QFontDatabase().families().value(0);
    // Copies the letters without a terminator; the zeroed block supplies it.
    std::memcpy(value.family, family.utf16(), size_t(family.size()) * 2);
    value.pointSize = stored;
    Loose loose(PROPERTY_FONT, &value);
    std::unique_ptr<CPropertyItem> editor(loose.group->createItem(&loose.record));
    auto* fonts = dynamic_cast<CPropertyFontItem*>(editor.get());
    QVERIFY(fonts);
    const QString first = fonts->sizeBox()->itemText(0);
    QCOMPARE(fonts->sizeBox()->currentText(), shown.isEmpty() ? first : shown);
    QCOMPARE(fonts->familyBox()->width(), 148);
    // Applied unchanged, the page keeps what it gave (less the correction the
    // language adds on screen).
    fonts->GetItem();
    const int correction = language.startsWith("Chinese") ? 2 : 0;
    // When the first entry was shown in place of the stored size, the expected size is that entry
    // less the language's correction.
    QCOMPARE(value.pointSize, applied ? applied : first.toInt() - correction);
    // A second apply must change nothing. A correction taken off the stored size again would turn
    // 8 into 6.
    fonts->GetItem();
    QCOMPARE(value.pointSize, applied ? applied : first.toInt() - correction);
}

void TestPropertyEditors::fontFamilies()
{
    PROPERTY_FONT_VALUE value;
    std::memset(&value, 0, sizeof(value));
    const QString missing = "No Such Family Anywhere";
    std::memcpy(value.family, missing.utf16(), size_t(missing.size()) * 2);
    value.pointSize = 10;
    Loose loose(PROPERTY_FONT, &value);
    std::unique_ptr<CPropertyItem> editor(loose.group->createItem(&loose.record));
    auto* fonts = dynamic_cast<CPropertyFontItem*>(editor.get());
    // The family Qt itself would draw with when the wanted one is missing.
    const QString substitute = QFontInfo(QFont(missing)).family();
    // The substitute is expected only if the box lists it; otherwise the first family is.
    const QString expected =
        fonts->familyBox()->findText(substitute) >= 0 ? substitute : fonts->familyBox()->itemText(0);
    QCOMPARE(fonts->familyBox()->currentText(), expected);
    QCOMPARE(fonts->familyBox()->count(), QFontDatabase().families().size());
    fonts->GetItem();
    // The apply stores the family on show, so the missing name is gone from the block.
    QCOMPARE(QString::fromUtf16(value.family), expected);
}

void TestPropertyEditors::listRows_data()
{
    QTest::addColumn<int>("choices");
    QTest::addColumn<int>("rows");
    // A drop-down shows at most 10 rows at once; the other choices are reached by scrolling.
    QTest::newRow("25 choices") << 25 << 10;
    QTest::newRow("3 choices") << 3 << 3;
}

void TestPropertyEditors::listRows()
{
    QFETCH(int, choices);
    QFETCH(int, rows);
    QStringList entries;
    for (int i = 0; i < choices; ++i)
        entries << QString("Choice %1").arg(i);
    Page page;
    // The last argument is the index of the selected choice, checked below before the test changes
    // it.
    page.head->AddPropertyListItem(page.group, utf16("Kind").data(), utf16("").data(), entries, 2);
    page.build();
    auto* list = page.editor<CPropertyListItem>(0);
    QVERIFY(list);
    QCOMPARE(list->comboBox()->count(), choices);
    QCOMPARE(list->comboBox()->maxVisibleItems(), rows);
    QCOMPARE(list->comboBox()->currentIndex(), 2);
    list->comboBox()->setCurrentIndex(1);
    list->GetItem();
    QCOMPARE(page.block<PROPERTY_LIST_VALUE>(0)->selected, 1);
}

void TestPropertyEditors::listRecreate()
{
    Page page;
    page.head->AddPropertyListItem(page.group, utf16("Kind").data(), utf16("").data(),
                                   QStringList{"a", "b", "c"}, 2);
    page.build();
    auto* list = page.editor<CPropertyListItem>(0);
    QStringList grown;
    for (int i = 0; i < 25; ++i)
        grown << QString("New %1").arg(i);
    // The new choices go into a copy of the head, as if the owner had sent them; the editor's own
    // block changes only through Recreate.
    CPropertyHead sent(*page.head);
    sent.ChangePropertyListItem(0, 0, grown, grown.size());
    // A valid index among the 25 choices, so the 0 found afterwards shows that a sent selection is
    // not taken over.
    static_cast<PROPERTY_LIST_VALUE*>(sent.getPropertyItem(0, 0)->value)->selected = 7;
    list->Recreate(sent.getPropertyItem(0, 0));
    QCOMPARE(list->comboBox()->count(), 25);
    QCOMPARE(list->comboBox()->currentIndex(), 0);
    QCOMPARE(list->comboBox()->itemText(24), QString("New 24"));
    // Still 3, the number of rows from the first build: Recreate fills in new entries but does not
    // work out the drop-down's height again.
    QCOMPARE(list->comboBox()->maxVisibleItems(), 3);
    QCOMPARE(page.block<PROPERTY_LIST_VALUE>(0)->count, 25);
    QCOMPARE(page.block<PROPERTY_LIST_VALUE>(0)->selected, 0);
}

void TestPropertyEditors::listBadCounts_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("-1") << -1;
    QTest::newRow("20000") << 20000;
}

void TestPropertyEditors::listBadCounts()
{
    QFETCH(int, count);
    // Three real entries stand behind both bad counts, so neither -1 nor 20000 describes the
    // array.
    PROPERTY_LIST_ENTRY entries[3];
    std::memset(entries, 0, sizeof(entries));
    entries[0].text[0] = 'x';
    PROPERTY_LIST_VALUE bad{count, 0, entries};
    // Built on a count no page holds: no choices shown, nothing read beyond
    // the three given.
    Loose loose(PROPERTY_LIST, &bad);
    std::unique_ptr<CPropertyItem> editor(loose.group->createItem(&loose.record));
    QCOMPARE(dynamic_cast<CPropertyListItem*>(editor.get())->comboBox()->count(), 0);

    // Sent as new choices: refused, the list unchanged.
    PROPERTY_LIST_ENTRY kept[2];
    std::memset(kept, 0, sizeof(kept));
    // Taken from the C heap and released with free at the end of the test, which works because the
    // refused calls leave the pointer in place.
    auto* table = static_cast<PROPERTY_LIST_ENTRY*>(std::calloc(2, sizeof(PROPERTY_LIST_ENTRY)));
    std::memcpy(table, kept, sizeof(kept));
    PROPERTY_LIST_VALUE target{2, 1, table};
    // 1 is the answer for a refused list. Count, selection and table pointer are checked to show
    // that nothing was changed halfway.
    QCOMPARE(CPropertyListItem::ChangePropertyListItem(&target, &bad), 1);
    QCOMPARE(target.count, 2);
    QCOMPARE(target.selected, 1);
    QCOMPARE(target.entries, table);
    QCOMPARE(CPropertyListItem::ChangePropertyListItem(nullptr, &bad), 1);
    QCOMPARE(CPropertyListItem::ChangePropertyListItem(&target, nullptr), 1);
    std::free(target.entries);
}

void TestPropertyEditors::stringCut()
{
    Page page;
    const QString longText(2000, QChar('w'));
    page.head->AddPropertyTextItem(page.group, utf16("Title").data(), utf16("").data(), utf16("EURUSD").data());
    page.build();
    auto* text = page.editor<CPropertyTextItem>(0);
    QCOMPARE(text->lineEdit()->text(), QString("EURUSD"));
    text->lineEdit()->setText(longText);
    text->GetItem();
    const auto* block = page.block<PROPERTY_STRING_VALUE>(0);
    // The block keeps the first 1023 of the 2000 characters, and its unit 1023 is left for the
    // closing zero.
    QCOMPARE(fromUnicodeField(block->text, PROPERTY_TEXT_UNITS), longText.left(1023));
    QCOMPARE(block->text[1023], (unsigned short)0);
    // The label and the field stand in the group box's layout.
    QVERIFY(text->lineEdit()->parentWidget() == page.view->groups().front());
    QVERIFY(page.view->groups().front()->layout()->indexOf(text->lineEdit()) >= 0);
}

void TestPropertyEditors::colour()
{
    // Has to exist before the first click, since it answers the colour question in the user's
    // place.
    fxtest::CScriptedDialogs dialogs;
    Page page;
    page.head->AddPropertyColorItem(page.group, utf16("Line").data(), utf16("").data(), QColor(10, 20, 30));
    page.build();
    auto* colour = page.editor<CPropertyColorItem>(0);
    QVERIFY(colour);
    QCOMPARE(colour->swatch()->size(), QSize(45, 15));
    const uint32_t before = page.block<PROPERTY_COLOR_VALUE>(0)->rgb;
    // Cancelled: block and swatch stay.
    dialogs.queueColor(QColor());
    QTest::mouseClick(colour->swatch(), Qt::LeftButton);
    QCOMPARE(dialogs.colourQuestions(), QStringList{"Select Color"});
    // The question starts from the item's present colour. The invalid QColor queued for it stands
    // for a cancelled dialog.
    QCOMPARE(dialogs.colourStarts().value(0), QColor(10, 20, 30));
    QCOMPARE(page.block<PROPERTY_COLOR_VALUE>(0)->rgb, before);
    // The swatch is checked beside the block because the two are changed separately and must not
    // drift apart.
    QCOMPARE(fieldColour(colour->swatch()), QColor(10, 20, 30));
    // Chosen: in the block at once, before any apply.
    dialogs.queueColor(QColor(200, 100, 50));
    QTest::mouseClick(colour->swatch(), Qt::LeftButton);
    QCOMPARE(page.block<PROPERTY_COLOR_VALUE>(0)->rgb, QColor(200, 100, 50).rgb());
    QCOMPARE(fieldColour(colour->swatch()), QColor(200, 100, 50));
    const QImage picture = colour->swatch()->grab().toImage();
    // A point near the middle of the 45 by 15 swatch, clear of its edge.
    QCOMPARE(picture.pixelColor(20, 7), QColor(200, 100, 50));
}

void TestPropertyEditors::boolean()
{
    Page page;
    page.head->AddPropertyBoolItem(page.group, utf16("Sound").data(), utf16("").data(), true);
    page.build();
    auto* check = page.editor<CPropertyBoolItem>(0);
    QVERIFY(check->checkBox()->isChecked());
    QCOMPARE(check->checkBox()->width(), 205);
    check->checkBox()->setChecked(false);
    check->GetItem();
    // Converted to int so that both sides of the comparison have the same type, whatever type the
    // block uses.
    QCOMPARE(int(page.block<PROPERTY_BOOLEAN_VALUE>(0)->value), 0);
    check->checkBox()->setChecked(true);
    check->GetItem();
    QCOMPARE(int(page.block<PROPERTY_BOOLEAN_VALUE>(0)->value), 1);
}

void TestPropertyEditors::widgetArea()
{
    Page page;
    // Asks for 400 by 60. The width is cut to the 205 pixels a page has for it, and the height is
    // kept.
    page.head->AddPropertyWidget(page.group, utf16("Area").data(), utf16("").data(), 400, 60);
    page.build();
    auto* area = page.editor<CPropertyUserWidget>(0);
    QVERIFY(area);
    const auto* block = page.block<PROPERTY_WIDGET_VALUE>(0);
    QCOMPARE(block->width, 205);
    QCOMPARE(block->height, 60);
    // The window field carries the address of the host QWidget and not a native handle, so the
    // owner can put Qt children into it.
    QCOMPARE(reinterpret_cast<QWidget*>(block->window), static_cast<QWidget*>(area->host()));
    QCOMPARE(area->host()->size(), QSize(205, 60));
    QCOMPARE(area->host()->sizeHint(), QSize(205, 60));
    // Handing out the address must not force a native window on the host.
    QVERIFY(!area->host()->testAttribute(Qt::WA_NativeWindow));
    // The owner's record learns the area.
    page.view->head().CopyWidgetParam(page.head->page());
    const auto* owners = static_cast<const PROPERTY_WIDGET_VALUE*>(page.head->getPropertyItem(0, 0)->value);
    QCOMPARE(owners->width, 205);
    // The owner's head is separate from the view's copy, so without CopyWidgetParam it would not
    // know the host.
    QCOMPARE(owners->window, block->window);

    // The owner's focusable widgets join the tab order, a spin box without
    // its own line edit.
    page.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.view.get()));
    auto* first = new QLineEdit(area->host());
    auto* spin = new QSpinBox(area->host());
    new QLabel("label", area->host());
    // Children added to a parent that is already visible stay hidden until they are shown
    // themselves.
    first->show();
    spin->show();
    const std::vector<QWidget*> order = area->GetChildrenWidgets();
    // Two stops: the label takes no focus, and the spin box counts once, without the line edit
    // inside it.
    QCOMPARE(order.size(), size_t(2));
    QCOMPARE(order[0], static_cast<QWidget*>(first));
    QCOMPARE(order[1], static_cast<QWidget*>(spin));

    // Without its value block no area can be made.
    Loose loose(PROPERTY_WIDGET, nullptr);
    // Caught by hand and not with the Qt Test macro, because the text of the exception is compared
    // too.
    try {
        loose.group->createItem(&loose.record);
        QFAIL("built without a value block");
    } catch (const std::exception& error) {
        QCOMPARE(QString(error.what()), QString("Error data in CPropertyUserWidget"));
    }
}

void TestPropertyEditors::identity()
{
    Page page;
    page.head->AddPropertyIntItem(page.group, utf16("A").data(), utf16("").data(), 1, 0, 9, false);
    page.head->AddPropertyIntItem(page.group, utf16("B").data(), utf16("").data(), 1, 0, 9, false);
    page.build();
    auto* first = page.editor<CPropertyIntItem>(0);
    // A plain copy of the record: it has its own name, index and type but shares the value
    // pointer.
    PROPERTY other = *page.item(0);
    other.name[0] = 'Z';
    // A changed name does not matter; identity rests on the index and the type, which are changed
    // one at a time below.
    QCOMPARE(first->isIdenticalProperty(&other), 1);
    other.itemIndex = 1;
    QCOMPARE(first->isIdenticalProperty(&other), 0);
    other.itemIndex = 0;
    other.type = PROPERTY_DOUBLE;
    QCOMPARE(first->isIdenticalProperty(&other), 0);
    QCOMPARE(first->isIdenticalProperty(nullptr), 0);
    Loose loose(PROPERTY_INT, nullptr);
    // An editor built without a record shows its defaults, value 1 and maximum 100, and matches no
    // item.
    CPropertyIntItem bare(loose.group.get(), nullptr);
    QCOMPARE(bare.isIdenticalProperty(page.item(0)), 0);
    QCOMPARE(bare.spinBox()->value(), 1);
    QCOMPARE(bare.spinBox()->maximum(), 100);
}

void TestPropertyEditors::viewOfGroups()
{
    // Unknown type codes get no editor; the others keep their order.
    for (uint32_t type : {9u, uint32_t(-1)}) {
        Loose loose(type, nullptr);
        QVERIFY(!loose.group->createItem(&loose.record));
    }
    // The temporary Loose lives until the end of the whole expression, so its group box is still
    // there during the call.
    QVERIFY(!Loose(PROPERTY_INT, nullptr).group->createItem(nullptr));

    CORE_OBJECT_SYSTEM owner{nullptr, nullptr};
    CPropertyHead empty(utf16("Empty").data(), utf16("").data(), utf16("").data(), owner);
    CPropertyPage nothing(empty, nullptr);
    QCOMPARE(nothing.container()->height(), 0);
    // With no groups there is none that is enabled, so the answer is true.
    QVERIFY(nothing.IsAllGroupsDisabled());
    QVERIFY(nothing.GetItemsWidgets().empty());
    // isVisibleTo asks whether the line would appear if the page were shown, since this page is
    // not shown.
    QVERIFY(!nothing.leftLine()->isVisibleTo(&nothing));
    QCOMPARE(nothing.windowTitle(), QString("Empty"));

    Page page;
    const int second = page.head->CreatePropertyGroup("Second");
    page.head->AddPropertyIntItem(page.group, utf16("A").data(), utf16("").data(), 1, 0, 9, false);
    page.head->AddPropertyBoolItem(page.group, utf16("B").data(), utf16("").data(), true);
    page.head->AddPropertyIntItem(second, utf16("C").data(), utf16("").data(), 1, 0, 9, false);
    // Switched off before build(), so the view's copy starts with the disabled flag.
    page.head->getPropertyGroup(second)->enabled = 0;
    page.build();
    CPropertyPage& view = *page.view;
    QCOMPARE(view.groups().size(), size_t(2));
    QCOMPARE(view.width(), 235);
    QCOMPARE(view.sizeHint().width(), 253);
    QCOMPARE(view.groups()[0]->title(), QString("Group"));
    QCOMPARE(view.groups()[0]->width(), 240);
    QVERIFY(view.groups()[0]->isEnabled());
    QVERIFY(!view.groups()[1]->isEnabled());
    // One enabled group is enough to make this false.
    QVERIFY(!view.IsAllGroupsDisabled());
    int total = 0;
    for (CPropertyGroup* group : view.groups())
        total += group->sizeHint().height();
    // The container is exactly as high as its groups together, with no space added between them.
    QCOMPARE(view.container()->height(), total);
    // One widget for each of the three items; the item in the disabled group is counted as well.
    QCOMPARE(view.GetItemsWidgets().size(), size_t(3));

    // Recreate takes the group's flag into the box and the view's copy.
    PROPERTY_GROUP off = *view.head().getPropertyGroup(0);
    off.enabled = 0;
    view.findGroup(&off)->Recreate(&off);
    QVERIFY(view.IsAllGroupsDisabled());
    QCOMPARE(view.head().getPropertyGroup(0)->enabled, 0);

    // Look-ups search only the first box of the item's group.
    PROPERTY missing = *view.head().getPropertyItem(0, 0);
    // The first group has items 0 and 1, so index 5 matches nothing there and the look-up gives
    // null.
    missing.itemIndex = 5;
    QVERIFY(!view.findProperty(&missing));
    QVERIFY(!view.findProperty(nullptr));

    // The left line in the skin's colour, along the view's left edge.
    view.resize(235, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage picture = view.grab().toImage();
    const QColor line = mw::CSkinTerminalData::current().colour(mw::PR_BACK_COLOR);
    // Column 0 is sampled near the top and near the bottom of the 200 pixel high view, which shows
    // that the line runs along its height.
    QCOMPARE(picture.pixelColor(0, 5), line);
    QCOMPARE(picture.pixelColor(0, 195), line);
    QVERIFY(view.leftLine()->isVisible());
}

QTEST_MAIN(TestPropertyEditors)
#include "tst_propertyeditors.moc"
