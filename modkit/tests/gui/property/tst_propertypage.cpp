// Property pages: the builders, the typed views on one item (one table of
// cases), the count check of a list change, and deep copies that share no
// block with their source (the sanitizer sees a shared block at free).
#include "modkit/gui/propertyhead.h"

#include <QtTest>

#include <cstring>
#include <memory>

// Follows CPropertyHead pages through building, reading, writing, list changes and copying.
// pageWithEveryType makes a page on which an item's index equals its type number, and the slots
// that use it address items by type. The views slot writes through SetProperty, reads back through
// GetPropertyItem and compares the text of a PropertyException with the one expected. Other slots
// look straight into the value records behind the items, where limits, flags and pointers can be
// seen. The registration here lets PropertyType be a column of a data table.
Q_DECLARE_METATYPE(PropertyType)

namespace {
// Stops at the terminator or after the given number of units, whichever comes first, so a field
// without a terminator is not read past its end. A 255-unit field holding 254 letters gives a
// length of 254.
QString text(const unsigned short* field, int units)
{
    int length = 0;
    while (length < units && field[length])
        ++length;
    return QString::fromUtf16(field, length);
}

// The pointer belongs to the string and is good only while that string lives. One made from a
// literal in a call lasts until the end of that full expression.
const unsigned short* u16(const QString& s)
{
    return s.utf16();
}

// One page with one item of every type in group 0, at the index of its type.
std::unique_ptr<CPropertyHead> pageWithEveryType()
{
    // Made-up addresses: these tests pass them along and do not follow them.
    CORE_OBJECT_SYSTEM owner = {reinterpret_cast<void*>(0x10), reinterpret_cast<void*>(0x20)};
    const QString name = "Chart", description = "Chart settings", caption = "Chart";
    std::unique_ptr<CPropertyHead> head(new CPropertyHead(u16(name), u16(description), u16(caption), owner));
    // The group has to exist first; adding an item to a missing group gives -1, as builders
    // checks.
    head->CreatePropertyGroup("Common");
    const QString item = "item", hint = "hint";
    // The order of the Add calls sets the indexes and must follow the order of PropertyType, from
    // PROPERTY_INT at 0 to PROPERTY_WIDGET at 8. A call moved or left out would make the slots
    // read the wrong item.
    head->AddPropertyIntItem(0, u16(item), u16(hint), 5, 0, 100, false);
    head->AddPropertyDoubleItem(0, u16(item), u16(hint), 1.5, false, 4, false);
    const QString value = "text";
    head->AddPropertyTextItem(0, u16(item), u16(hint), u16(value));
    head->AddPropertyColorItem(0, u16(item), u16(hint), QColor(10, 20, 30));
    head->AddPropertyFontItem(0, u16(item), u16(hint), QFont("Sans", 9));
    head->AddPropertyListItem(0, u16(item), u16(hint), {"a", "b", "c"}, 0);
    head->AddPropertyDateTimeItem(0, u16(item), u16(hint), QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
    head->AddPropertyBoolItem(0, u16(item), u16(hint), false);
    head->AddPropertyWidget(0, u16(item), u16(hint), 300, 20);
    return head;
}

// Fixed to UTC, so the time zone of the machine cannot shift the expected values.
QDateTime utc(int y, int m, int d, int h)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC);
}
} // namespace

class TestPropertyPage : public QObject
{
    Q_OBJECT

private slots:
    void views_data()
    {
        QTest::addColumn<PropertyType>("type");
        QTest::addColumn<QVariant>("input");
        // Left invalid in the rows that expect an exception, where views does not compare it.
        QTest::addColumn<QVariant>("expected"); // after the write
        QTest::addColumn<QString>("thrown");

        const QVariant none;
        QFont bold("Sans", 11);
        bold.setWeight(QFont::DemiBold);
        bold.setStyle(QFont::StyleOblique);
        bold.setUnderline(true);
        // What the bold font above reads back as: demi-bold becomes weight 75 and oblique becomes
        // italic, while family, size and underline stay.
        QFont boldOut("Sans", 11);
        boldOut.setWeight(75);
        boldOut.setStyle(QFont::StyleItalic);
        boldOut.setUnderline(true);

        // The item was built with the range 0 to 100, yet 500 is neither clamped nor refused; the
        // limits do not act on a write.
        QTest::newRow("int beyond its maximum is stored") << PROPERTY_INT << QVariant(500) << QVariant(500) << "";
        QTest::newRow("int from text") << PROPERTY_INT << QVariant("7") << none << "Error param in CPropertyParamInt";
        QTest::newRow("double") << PROPERTY_DOUBLE << QVariant(2.25) << QVariant(2.25) << "";
        QTest::newRow("double from float") << PROPERTY_DOUBLE << QVariant(float(0.5)) << QVariant(0.5) << "";
        QTest::newRow("double from int") << PROPERTY_DOUBLE << QVariant(3) << none
                                         << "Error param in CPropertyParamDouble";
        QTest::newRow("text cut to 1023")
            << PROPERTY_STRING << QVariant(QString(2000, 'x')) << QVariant(QString(1023, 'x')) << "";
        // QString::fromUtf16 takes a leading mark as a sign of byte order and drops it, so a view
        // reading that way would lose the first character.
        QTest::newRow("text starting with a byte-order mark")
            << PROPERTY_STRING << QVariant(QString(QChar(0xFEFF)) + "ab") << QVariant(QString(QChar(0xFEFF)) + "ab")
            << "";
        QTest::newRow("empty text") << PROPERTY_STRING << QVariant(QString("")) << QVariant(QString("")) << "";
        QTest::newRow("text from int") << PROPERTY_STRING << QVariant(1) << none
                                       << "Error param in CPropertyParamString";
        // The bytes are 12 red, 34 green and 56 blue. The zero in the top byte must not be read as
        // fully transparent.
        QTest::newRow("colour word without alpha reads opaque")
            << PROPERTY_COLOR << QVariant(int(0x00123456)) << QVariant(QColor(0x12, 0x34, 0x56)) << "";
        QTest::newRow("colour") << PROPERTY_COLOR << QVariant(QColor(1, 2, 3)) << QVariant(QColor(1, 2, 3)) << "";
        QTest::newRow("colour from text")
            << PROPERTY_COLOR << QVariant("red") << none << "Error param in CPropertyParamColor";
        QTest::newRow("demi-bold oblique reads bold italic")
            << PROPERTY_FONT << QVariant(bold) << QVariant(boldOut) << "";
        QTest::newRow("font from int") << PROPERTY_FONT << QVariant(1) << none << "Error param in CPropertyParamFont";
        QTest::newRow("list index") << PROPERTY_LIST << QVariant(2) << QVariant(2) << "";
        // The list has three entries, so 2 is the last valid index; 3, like -1 below, falls back
        // to entry 0 without an exception.
        QTest::newRow("list index equal to count") << PROPERTY_LIST << QVariant(3) << QVariant(0) << "";
        QTest::newRow("list negative index") << PROPERTY_LIST << QVariant(-1) << QVariant(0) << "";
        // A text is looked up among the entries a, b, c and stored as its index, here 2; one that
        // is not found selects entry 0.
        QTest::newRow("list entry text") << PROPERTY_LIST << QVariant("c") << QVariant(2) << "";
        QTest::newRow("list unknown text") << PROPERTY_LIST << QVariant("z") << QVariant(0) << "";
        // The type decides, not the number: 1.0 is refused although 1 would be a valid index.
        QTest::newRow("list from double")
            << PROPERTY_LIST << QVariant(1.0) << none << "CPropertyParamList type in GetPropertyItem";
        // Only the year is raised; day, month and hour stay as given.
        QTest::newRow("date before 1971 raised to 1971")
            << PROPERTY_DATETIME << QVariant(utc(1969, 7, 20, 14)) << QVariant(utc(1971, 7, 20, 14)) << "";
        QTest::newRow("date") << PROPERTY_DATETIME << QVariant(utc(2010, 3, 1, 12)) << QVariant(utc(2010, 3, 1, 12))
                              << "";
        // This moment is 2208988800 seconds after 1970: too much for a signed 32-bit number, whose
        // limit is 2147483647, but within an unsigned one.
        QTest::newRow("date after 2038") << PROPERTY_DATETIME << QVariant(utc(2040, 1, 1, 0))
                                         << QVariant(utc(2040, 1, 1, 0)) << "";
        // 4417977600 seconds exceed even the unsigned limit of 4294967295, so the write raises an
        // exception.
        QTest::newRow("date beyond the 32-bit word")
            << PROPERTY_DATETIME << QVariant(utc(2110, 1, 1, 0)) << none << "CPropertyParamDouble error in SetProperty";
        QTest::newRow("date from int") << PROPERTY_DATETIME << QVariant(5) << none
                                       << "CPropertyParamDouble error in CPropertyParamDateTime";
        // Any non-zero number would do for true; views also checks that the stored byte is 1 and
        // not 2.
        QTest::newRow("bool from int 2") << PROPERTY_BOOLEAN << QVariant(2) << QVariant(true) << "";
        QTest::newRow("bool") << PROPERTY_BOOLEAN << QVariant(true) << QVariant(true) << "";
        QTest::newRow("bool from text") << PROPERTY_BOOLEAN << QVariant("yes") << none
                                        << "CPropertyParamBoolean type in GetPropertyItem";
        // The write raises nothing, and reading gives an invalid value before and after it.
        QTest::newRow("widget ignores every value") << PROPERTY_WIDGET << QVariant(5) << none << "";
    }

    void views()
    {
        QFETCH(PropertyType, type);
        QFETCH(QVariant, input);
        QFETCH(QVariant, expected);
        QFETCH(QString, thrown);
        auto head = pageWithEveryType();
        // Works because the page holds each type at the index of its number.
        const int item = int(type);
        const QVariant before = head->GetPropertyItem(0, item);
        QString raised;
        try {
            // SetProperty hands back the very item it wrote. When it throws, the comparison is
            // skipped and the handler keeps the text.
            QVERIFY(head->SetProperty(0, item, input) == head->getPropertyItem(0, item));
        } catch (const PropertyException& error) {
            raised = QString::fromLatin1(error.what());
        }
        QCOMPARE(raised, thrown);
        const QVariant after = head->GetPropertyItem(0, item);
        // Refused dates are left out of the check for an unchanged value: a moment too large for
        // the word is refused, but still marks the item, as the last check of this slot shows.
        if (thrown.isEmpty() || type == PROPERTY_DATETIME) {
            if (thrown.isEmpty())
                QCOMPARE(after, expected);
        } else {
            QCOMPARE(after, before); // a refused value changes nothing
        }
        if (type == PROPERTY_BOOLEAN && thrown.isEmpty())
            QCOMPARE(int(*static_cast<uint8_t*>(head->getPropertyItem(0, item)->value)), 1);
        // Reading makes the colour opaque, but the stored word keeps its zero top byte: 0x00123456
        // stays as it was given.
        if (type == PROPERTY_COLOR && input.userType() == QMetaType::Int)
            QCOMPARE(*static_cast<uint32_t*>(head->getPropertyItem(0, item)->value), uint32_t(input.toInt()));
        // Applies to the 2110 row, where the value has the right type but does not fit. The row
        // with an int is refused for its type and is not looked at here.
        if (type == PROPERTY_DATETIME && !thrown.isEmpty() && input.userType() == QMetaType::QDateTime)
            QCOMPARE(static_cast<PROPERTY_DATETIME_VALUE*>(head->getPropertyItem(0, item)->value)->seconds, -1);
    }

    // A date item built with a moment reads back as that moment, after 2038
    // as well; one the word cannot hold is marked, not wrapped.
    void dateItemBuilt_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QDateTime>("read");
        QTest::newRow("2010") << utc(2010, 3, 1, 12) << utc(2010, 3, 1, 12);
        QTest::newRow("2040") << utc(2040, 1, 1, 0) << utc(2040, 1, 1, 0);
        // The mark is -1 second, which reads back as 1969-12-31 23:59:59 UTC. Unlike SetProperty,
        // the builder raises no exception for such a date.
        QTest::newRow("2110") << utc(2110, 1, 1, 0) << QDateTime::fromSecsSinceEpoch(-1, Qt::UTC);
    }

    void dateItemBuilt()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QDateTime, read);
        CPropertyHead head;
        QCOMPARE(head.CreatePropertyGroup("g"), 0);
        const int item = head.AddPropertyDateTimeItem(0, u16("when"), u16(""), moment);
        QCOMPARE(head.GetPropertyItem(0, item).toDateTime(), read);
    }

    void builders()
    {
        CPropertyHead first;
        CPropertyHead second;
        // Page ids are handed out in sequence, so two pages made one after the other differ by 1.
        QCOMPARE(second.page().pageId, first.page().pageId + 1);
        CORE_OBJECT_SYSTEM owner = {nullptr, nullptr};
        // Setting the page up again keeps its id: the value returned is the one the second page
        // already had.
        QCOMPARE(second.ReInicDatePage("n", "d", "c", owner), first.page().pageId + 1);

        QCOMPARE(first.CreatePropertyGroup(QString(300, 'g')), 0);
        QCOMPARE(first.CreatePropertyGroup("second"), 1);
        // Of 300 letters 254 are kept; item names below are cut at the same length.
        QCOMPARE(text(first.getPropertyGroup(0)->name, 255), QString(254, 'g'));
        QCOMPARE(first.getPropertyGroup(1)->enabled, 1);
        QCOMPARE(first.getPropertyGroup(1)->groupIndex, 1);
        QVERIFY(!first.getPropertyGroup(-1));
        QVERIFY(!first.getPropertyGroup(2));
        // A missing group counts as empty instead of raising an error.
        QCOMPARE(first.getCountPropertyInGroup(7), 0);

        const QString longName(300, 'n');
        // The result is the item's index within its group, so it is 0 here although the group is
        // number 1. A null hint is accepted.
        QCOMPARE(first.AddPropertyDoubleItem(1, u16(longName), nullptr, 3.5, true, -1, true), 0);
        const PROPERTY* item = first.getPropertyItem(1, 0);
        QCOMPARE(text(item->name, 255), QString(254, 'n'));
        QCOMPARE(item->groupIndex, 1);
        QCOMPARE(item->itemIndex, 0);
        QCOMPARE(item->disabled, 1);
        const auto* real = static_cast<const PROPERTY_DOUBLE_VALUE*>(item->value);
        // The call gives no limits or step. The record gets plus and minus 1e11 and a step of
        // 0.0001, and the -1 for the decimals is stored as it is.
        QCOMPARE(real->minimum, -1e11);
        QCOMPARE(real->maximum, 1e11);
        QCOMPARE(real->step, 0.0001);
        QCOMPARE(real->decimals, -1);
        QVERIFY(!first.getPropertyItem(1, 1));
        QCOMPARE(first.AddPropertyIntItem(5, nullptr, nullptr, 1, 0, 2, false), -1);

        QCOMPARE(first.AddPropertyWidget(0, nullptr, nullptr, 300, 20), 0);
        const auto* area = static_cast<const PROPERTY_WIDGET_VALUE*>(first.getPropertyItem(0, 0)->value);
        QCOMPARE(area->window, intptr_t(0));
        // The call takes the width first and then the height: 300 and 20.
        QCOMPARE(area->height, 20);
        QCOMPARE(area->width, 300);

        QCOMPARE(first.AddPropertyListItem(0, nullptr, nullptr, {}, 7), 1);
        const auto* list = static_cast<const PROPERTY_LIST_VALUE*>(first.getPropertyItem(0, 1)->value);
        QCOMPARE(list->count, 0);
        // The selected index is stored unchecked, even for a list without entries, so a reader of
        // the raw record must compare it with the count first.
        QCOMPARE(list->selected, 7);
        QVERIFY(!list->entries);

        QCOMPARE(first.AddPropertyListItem(0, nullptr, nullptr, {"x", "y", "z"}, 2), 2);
        QCOMPARE(first.AddPropertyBoolItem(0, nullptr, nullptr, true), 3);
        // The item comes first here and the group second, the reverse of GetPropertyItem(0, 3) on
        // the next line.
        QCOMPARE(first.ChangePropertyListItem(3, 0, {"p"}, 1), -1); // not a list
        QVERIFY(first.GetPropertyItem(0, 3).toBool());
        // A count beyond the entries given is refused and changes nothing.
        QCOMPARE(first.ChangePropertyListItem(2, 0, {"p", "q"}, 3), -1);
        QCOMPARE(first.ChangePropertyListItem(2, 0, {"p", "q"}, -1), -1);
        // Still the 2 the list was built with, so neither refused call touched the selection.
        QCOMPARE(first.GetPropertyItem(0, 2).toInt(), 2);
        // A count below the number of entries is allowed and takes the first ones: p and q stay, r
        // is dropped. The selection goes from 2 back to 0, which is valid in the shorter list.
        QCOMPARE(first.ChangePropertyListItem(2, 0, {"p", "q", "r"}, 2), 0);
        const auto* changed = static_cast<const PROPERTY_LIST_VALUE*>(first.getPropertyItem(0, 2)->value);
        QCOMPARE(changed->count, 2);
        QCOMPARE(changed->selected, 0);
        QCOMPARE(text(changed->entries[1].text, 255), QString("q"));

        PROPERTY odd;
        // Zeroed, so that its pointers are null and the unknown type is the one odd thing about
        // the record.
        std::memset(&odd, 0, sizeof(odd));
        // The known types run from 0 to 8, so 9 is the first number outside them.
        odd.type = 9;
        QVERIFY(!CPropertyHead::createData(&odd, false));
        QVERIFY(!CPropertyHead::copyProperty(&odd));
        QVERIFY(!first.GetPropertyItem(0, 9).isValid());
        QVERIFY(!first.SetProperty(0, 9, QVariant(1)));

        first.ReInicDatePage("again", "", "", owner);
        // The groups are gone after the second set-up, and the numbering starts again at 0.
        QCOMPARE(first.page().groupCount, 0);
        QCOMPARE(first.CreatePropertyGroup("fresh"), 0);
    }

    // A wrongly typed record given to a view directly raises the view's text.
    void viewTypeChecks()
    {
        auto head = pageWithEveryType();
        PROPERTY* integer = head->getPropertyItem(0, PROPERTY_INT);
        QString raised;
        try {
            // The constructor throws, so the view itself never comes to exist.
            CPropertyParamBoolean view(integer);
        } catch (const PropertyException& error) {
            raised = error.what();
        }
        QCOMPARE(raised, QString("Error in CPropertyParamBoolean"));
        try {
            // If this raised nothing, raised would keep the text of the first view and the
            // comparison below would fail.
            CPropertyParamList view(*integer);
        } catch (const PropertyException& error) {
            raised = error.what();
        }
        QCOMPARE(raised, QString("Error in CPropertyParamDateTime"));
    }

    // Copies share no group table, item, value block or entry table with the
    // source: the source goes first, the copy is read and freed after it.
    void deepCopy()
    {
        auto source = pageWithEveryType();
        std::unique_ptr<CPropertyHead> copy(new CPropertyHead(*source));
        CPropertyHead assigned;
        // The second way to copy: assignment from the bare page record and not from another head.
        assigned = source->page();
        for (CPropertyHead* target : {copy.get(), &assigned}) {
            QCOMPARE(target->page().pageId, source->page().pageId);
            QCOMPARE(target->page().groupCount, 1);
            // Compares pointers at each level, from the group table over items and values down to
            // the list's entries; one shared block would be freed twice.
            QVERIFY(target->page().groups != source->page().groups);
            QVERIFY(target->page().groups[0].properties.items != source->page().groups[0].properties.items);
            for (int i = 0; i <= int(PROPERTY_WIDGET); ++i) {
                const PROPERTY* mine = target->getPropertyItem(0, i);
                const PROPERTY* theirs = source->getPropertyItem(0, i);
                QVERIFY(mine && theirs && mine != theirs);
                QVERIFY(mine->value != theirs->value);
                QCOMPARE(mine->itemIndex, i);
            }
            const auto* mine = static_cast<PROPERTY_LIST_VALUE*>(target->getPropertyItem(0, PROPERTY_LIST)->value);
            const auto* theirs = static_cast<PROPERTY_LIST_VALUE*>(source->getPropertyItem(0, PROPERTY_LIST)->value);
            QVERIFY(mine->entries != theirs->entries);
        }
        // Read now, because the source is destroyed on the next line.
        const QVariant font = source->GetPropertyItem(0, PROPERTY_FONT);
        source.reset();
        QCOMPARE(copy->GetPropertyItem(0, PROPERTY_STRING).toString(), QString("text"));
        QCOMPARE(copy->GetPropertyItem(0, PROPERTY_FONT), font);
        // Selects entry 1 in the first copy; the other copy must still read 0, so the two are also
        // independent of each other.
        QVERIFY(copy->SetProperty(0, PROPERTY_LIST, QVariant("b")));
        QCOMPARE(assigned.GetPropertyItem(0, PROPERTY_LIST).toInt(), 0);
        copy.reset();
        QCOMPARE(assigned.GetPropertyItem(0, PROPERTY_INT).toInt(), 5);
    }

    // The showing side's copy learns the widget areas of the owner's page.
    void widgetWords()
    {
        auto owner = pageWithEveryType();
        auto* area = static_cast<PROPERTY_WIDGET_VALUE*>(owner->getPropertyItem(0, PROPERTY_WIDGET)->value);
        area->window = 1234;
        CPropertyHead shown(*owner);
        // The copy brought 1234 along. Setting it to 0 makes sure that the value found below comes
        // from CopyWidgetParam.
        static_cast<PROPERTY_WIDGET_VALUE*>(shown.getPropertyItem(0, PROPERTY_WIDGET)->value)->window = 0;
        // The call writes into the page passed to it, from the head it is called on: owner gives,
        // shown receives.
        owner->CopyWidgetParam(shown.page());
        QCOMPARE(static_cast<PROPERTY_WIDGET_VALUE*>(shown.getPropertyItem(0, PROPERTY_WIDGET)->value)->window,
                 intptr_t(1234));
        CPropertyHead lacking;
        // This head has no groups at all, so the shown page keeps its area, with the width still
        // 300.
        lacking.CopyWidgetParam(shown.page()); // no matching item: nothing changes
        QCOMPARE(static_cast<PROPERTY_WIDGET_VALUE*>(shown.getPropertyItem(0, PROPERTY_WIDGET)->value)->width, 300);
    }
};

QTEST_MAIN(TestPropertyPage)
#include "tst_propertypage.moc"
