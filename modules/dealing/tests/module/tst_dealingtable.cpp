// The quote table beside the account: the dealing widget's position form
// hosts the table module's component through the real core at its right
// edge, as high as the form, and lets it go with itself.
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/testenvironment.h"

#include <QImage>
#include <QPointer>
#include <QtTest>

#include <cstring>

namespace {
// The match is on the exact class name the meta-object reports, so the test needs no header of the
// table's class. The search goes down through all levels, so a table nested inside the form is
// found too.
QList<QWidget*> tablesUnder(QWidget* widget)
{
    QList<QWidget*> tables;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (QByteArray(child->metaObject()->className()) == "CTableWidget")
            tables << child;
    return tables;
}
} // namespace

class TestDealingTable : public QObject
{
    Q_OBJECT

    void* createWidget(void* component, QWidget* host)
    {
        // The record goes by address and the component answers inside it. As it is zeroed first, a
        // component that fills in nothing yields null, which the caller's check catches.
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(host);
        record.clientWindow = reinterpret_cast<intptr_t>(host);
        SendMessageCallback(component, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0);
        return record.component;
    }

private slots:
    void theTableFillsTheDealingWidget()
    {
        fxtest::TestEnvironment env;
        QVERIFY(env.IsValid());
        CCore core;
        QVERIFY(startFixtures(core, {"fxfix_quotetable", "fxfix_dealingcandle", "fxfix_dealing"}));
        core.BroadcastMessage(CORE_START_MODULE, 0, 0);
        void* component = fx::FindInterface(&SendMessageCallback, &core, iface::WindowComponent,
                                            iface::OwnerTolmar, iface::DealingComponent);
        QVERIFY(component);

        QWidget host;
        host.resize(1000, 500);
        host.show();
        auto* widget = static_cast<QWidget*>(createWidget(component, &host));
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), &host);
        // The host was sized and shown before this, so the widget has a 1000 by 500 rectangle to
        // fill, and isVisible below can hold, since it needs shown parents.
        SendMessageCallback(component, FX_WINDOWCOMPONENT_RESIZE, FX_WPARAM(widget), 0);
        QCOMPARE(widget->geometry(), host.rect());

        const QList<QWidget*> tables = tablesUnder(widget);
        QCOMPARE(tables.size(), 1);
        // A QPointer turns null when its widget is destroyed, so the check after the delete
        // message never touches freed memory.
        QPointer<QWidget> table = tables.first();
        QVERIFY(table->isVisible());
        QWidget* form = widget->findChild<QWidget*>(QStringLiteral("CMyPositionForm"));
        QVERIFY(form);
        // The table's right edge, mapped into the widget, must land on the widget's width, 1000
        // here. The comparison is retried while events run, as a layout may settle late.
        QTRY_COMPARE(table->mapTo(widget, QPoint(table->width(), 0)).x(), widget->width());
        QCOMPARE(table->mapTo(widget, QPoint(0, 0)).y(), 0);
        QVERIFY(table->height() >= form->height());
        // The grab of the host shows the table's rows, not an empty panel:
        // some pixel differs from the host's background.
        const QImage picture = host.grab().toImage();
        const QRgb background = picture.pixel(picture.width() - 1, picture.height() - 1);
        bool drawn = false;
        for (int y = 0; y < picture.height() && !drawn; y += 3)
            for (int x = 0; x < picture.width() && !drawn; x += 3)
                drawn = picture.pixel(x, y) != background;
        QVERIFY(drawn);
        // The host still stands here, so the table has to go through this message and not through
        // the host's destructor.
        SendMessageCallback(component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(widget), 0);
        QVERIFY(table.isNull());
        core.BroadcastMessage(CORE_STOP_MODULE, 0, 0);
    }
};

QTEST_MAIN(TestDealingTable)
#include "tst_dealingtable.moc"
