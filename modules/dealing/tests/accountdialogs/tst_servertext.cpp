// The server text's rewrite against a hostile server: what it writes holds
// nothing outside the kept list, whatever the text (links of other schemes
// or with control characters, a mail link's other fields, colours of other
// forms, attributes not kept, separators of lines); and its reader searches
// each part of the text once for the close of an element dropped whole,
// however many such elements the text leaves open.
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/account/mydealermessage.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/servertextcheck.h"
#include "modules/dealing/widgets/servertextdocument.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>

namespace {
// The links a document holds, in the order of the text.
QStringList linksIn(QTextDocument* document)
{
    QStringList links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            if (!href.isEmpty() && (links.isEmpty() || links.last() != href))
                links << href;
        }
    return links;
}

QString repeatedUpTo(const QString& part, int length)
{
    QString text;
    while (text.size() + part.size() <= length)
        text += part;
    return text;
}
} // namespace

class TestServerText : public QObject
{
    Q_OBJECT
    fxtest::TestEnvironment m_environment;

private slots:
    void initTestCase()
    {
        QVERIFY(m_environment.IsValid());
        dealing::setSoundPlayer([](int, const QString&) {});
    }

    // Each hostile text is read and rewritten (none is past a bound), and
    // nothing of what it must never let through reaches the markup or the
    // window: the window's links are web and mail addresses only.
    void hostileTextsReachNoMarkup_data()
    {
        QTest::addColumn<int>("row");
        const QVector<dealingtest::HostileServerText> texts = dealingtest::HostileServerTexts();
        for (int i = 0; i < texts.size(); ++i)
            QTest::newRow(qPrintable(texts.at(i).name)) << i;
    }
    void hostileTextsReachNoMarkup()
    {
        QFETCH(int, row);
        const dealingtest::HostileServerText hostile = dealingtest::HostileServerTexts().at(row);
        const dealing::ServerMarkup rewritten = dealing::RewriteServerMarkup(hostile.text);
        QVERIFY2(rewritten.refused.isEmpty(), qPrintable(rewritten.refused));
        const QString fault = dealingtest::HostileMarkupFault(hostile, rewritten.markup);
        QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral("\n") + rewritten.markup));

        CMyDealerMessage window(nullptr, hostile.text, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString shown = window.view()->toPlainText();
        QVERIFY2(!shown.contains(QChar(0x2028)) && !shown.contains(QChar(0x2029)), qPrintable(shown));
        for (const QString& link : linksIn(window.view()->document())) {
            const QString scheme = QUrl(link).scheme();
            QVERIFY2(scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                         scheme == QLatin1String("mailto"),
                     qPrintable(link));
            for (const QString& never : hostile.never)
                QVERIFY2(!link.contains(never, Qt::CaseInsensitive), qPrintable(link));
        }
        QVERIFY(!window.grab().isNull());
    }

    // The strict reading itself: markup of the kept list passes; each thing
    // outside it is caught, so that a filter of the rewrite switched off
    // cannot pass unseen.
    void strictReadingCatchesWhatIsNotKept_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<bool>("clean");
        QTest::newRow("kept") << QStringLiteral(
                                     "<b>a &amp; b &lt;c&gt; &quot;</b><a href=\"https://127.0.0.1/x?a=1&amp;b=2\">"
                                     "t</a><a href=\"mailto:desk@127.0.0.1?subject=Hi&amp;body=x%20y\">m</a>"
                                     "<font color=\"#c00\">r</font><font color=\"navy\">n</font><br><hr>"
                                     "<table><tr><td colspan=\"2\">x</td></tr></table>")
                              << true;
        QTest::newRow("kept lines, tables, alignment and sizes")
            << QStringLiteral("<pre>\nEUR\t1.2345\n</pre><p align=\"right\">r</p><h2 align=\"center\">c</h2>"
                              "<table border=\"2\" cellpadding=\"3.5\" cellspacing=\"0\" width=\"50%\" "
                              "bgcolor=\"#ffffcc\" align=\"left\"><tr><th align=\"right\" valign=\"bottom\">a</th>"
                              "<td valign=\"top\" rowspan=\"2\">b</td></tr></table><table width=\"4096\"><tr><td>x</td>"
                              "</tr></table><font size=\"+4\">s</font><font size=\"-3\" color=\"red\">t</font>"
                              "<font size=\"7\">u</font>")
            << true;
        QTest::newRow("the undefined Windows-1252 numbers")
            << QStringLiteral("a&#129;&#141;&#143;&#144;&#157;b") << true;
        QTest::newRow("another number") << QStringLiteral("a&#128;b") << false;
        QTest::newRow("a number written in hexadecimal") << QStringLiteral("a&#x81;b") << false;
        QTest::newRow("an undefined number's control character")
            << QStringLiteral("a") + QChar(0x81) + QStringLiteral("b") << false;
        QTest::newRow("a tab outside preformatted lines") << QStringLiteral("<p>a\tb</p>") << false;
        QTest::newRow("a carriage return in preformatted lines") << QStringLiteral("<pre>a\rb</pre>") << false;
        QTest::newRow("a border past its bound")
            << QStringLiteral("<table border=\"9\"><tr><td>x</td></tr></table>") << false;
        QTest::newRow("room written with an exponent")
            << QStringLiteral("<table cellpadding=\"1e-05\"><tr><td>x</td></tr></table>") << false;
        QTest::newRow("a width past a wide screen")
            << QStringLiteral("<table width=\"4097\"><tr><td>x</td></tr></table>") << false;
        QTest::newRow("a share past the whole")
            << QStringLiteral("<table width=\"100.5%\"><tr><td>x</td></tr></table>") << false;
        QTest::newRow("a background of another form")
            << QStringLiteral("<table bgcolor=\"url(x.png)\"><tr><td>x</td></tr></table>") << false;
        QTest::newRow("an alignment of another word") << QStringLiteral("<p align=\"middle\">x</p>") << false;
        QTest::newRow("an alignment where none is kept")
            << QStringLiteral("<center align=\"right\">x</center>") << false;
        QTest::newRow("a cell's height alignment of another word")
            << QStringLiteral("<table><tr><td valign=\"baseline\">x</td></tr></table>") << false;
        QTest::newRow("a font size past its steps") << QStringLiteral("<font size=\"+5\">x</font>") << false;
        QTest::newRow("raw <") << QStringLiteral("<b>1 < 2</b>") << false;
        QTest::newRow("raw & ") << QStringLiteral("a & b") << false;
        QTest::newRow("another reference") << QStringLiteral("&eacute;") << false;
        QTest::newRow("an element not kept") << QStringLiteral("<img>") << false;
        QTest::newRow("an attribute not kept") << QStringLiteral("<b style=\"x\">y</b>") << false;
        QTest::newRow("a script link") << QStringLiteral("<a href=\"javascript:x()\">y</a>") << false;
        QTest::newRow("a file link") << QStringLiteral("<a href=\"file:///etc/passwd\">y</a>") << false;
        QTest::newRow("a link with a control") << QStringLiteral("<a href=\"http://127.0.0.1/%0A\">y</a>") << false;
        QTest::newRow("a mail link to attach")
            << QStringLiteral("<a href=\"mailto:a@127.0.0.1?attach=x\">y</a>") << false;
        QTest::newRow("a mail link hiding a field in escapes")
            << QStringLiteral("<a href=\"mailto:a@127.0.0.1%3Fattach=x\">y</a>") << false;
        QTest::newRow("a mail link to two")
            << QStringLiteral("<a href=\"mailto:a@127.0.0.1%2Cb@127.0.0.1\">y</a>") << false;
        QTest::newRow("a colour of another form") << QStringLiteral("<font color=\"rgb(1,2,3)\">y</font>") << false;
        QTest::newRow("a line separator") << QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") << false;
        QTest::newRow("a paragraph separator") << QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b") << false;
        QTest::newRow("a new line") << QStringLiteral("a\nb") << false;
        QTest::newRow("an element left open") << QStringLiteral("<b>x") << false;
        QTest::newRow("closed out of order") << QStringLiteral("<b><i>x</b></i>") << false;
        QTest::newRow("a span out of range")
            << QStringLiteral("<table><tr><td colspan=\"5000\">x</td></tr></table>") << false;
    }
    void strictReadingCatchesWhatIsNotKept()
    {
        QFETCH(QString, markup);
        QFETCH(bool, clean);
        const QString fault = dealingtest::ServerMarkupFault(markup);
        QVERIFY2(fault.isEmpty() == clean, qPrintable(fault));
    }

    // The strict reading keeps a list of its own, apart from the rewrite's
    // code; the two lists name the same attributes of the same elements,
    // and every value the rewrite's list gives passes the strict reading.
    void keptListsAgree()
    {
        const QStringList attributes = {QStringLiteral("href"),        QStringLiteral("color"),
                                        QStringLiteral("size"),        QStringLiteral("align"),
                                        QStringLiteral("valign"),      QStringLiteral("colspan"),
                                        QStringLiteral("rowspan"),     QStringLiteral("border"),
                                        QStringLiteral("cellpadding"), QStringLiteral("cellspacing"),
                                        QStringLiteral("width"),       QStringLiteral("bgcolor"),
                                        QStringLiteral("style"),       QStringLiteral("class"),
                                        QStringLiteral("face"),        QStringLiteral("background"),
                                        QStringLiteral("height"),      QStringLiteral("src")};
        const QStringList values = {QString(),
                                    QStringLiteral("1"),
                                    QStringLiteral("2"),
                                    QStringLiteral("5"),
                                    QStringLiteral("+1"),
                                    QStringLiteral("-2"),
                                    QStringLiteral("3.25"),
                                    QStringLiteral("300"),
                                    QStringLiteral("50%"),
                                    QStringLiteral("left"),
                                    QStringLiteral("justify"),
                                    QStringLiteral("top"),
                                    QStringLiteral("bottom"),
                                    QStringLiteral("red"),
                                    QStringLiteral("#abc"),
                                    QStringLiteral("http://127.0.0.1/x"),
                                    QStringLiteral("mailto:desk@127.0.0.1?subject=x")};
        for (int e = 0; e < dealingtest::ServerTextKeptElementCount; ++e) {
            const dealingtest::KeptElement& element = dealingtest::ServerTextKeptElements[e];
            const QString name = QLatin1String(element.name);
            // The rewrite keeps the element itself (a link and a font only
            // with something they keep).
            const QString written =
                dealing::RewriteServerMarkup(
                    QStringLiteral("<b>x</b><%1 href=\"http://127.0.0.1/\" color=\"red\">y").arg(name))
                    .markup;
            QVERIFY2(written.contains(QLatin1Char('<') + name + QLatin1Char(' ')) ||
                         written.contains(QLatin1Char('<') + name + QLatin1Char('>')),
                     qPrintable(written));
            for (const QString& attribute : attributes) {
                bool listed = false;
                for (int a = 0; a < dealingtest::ServerTextKeptAttributeCount; ++a)
                    listed = listed || (name == QLatin1String(dealingtest::ServerTextKeptAttributes[a].element) &&
                                        attribute == QLatin1String(dealingtest::ServerTextKeptAttributes[a].name));
                bool kept = false;
                for (const QString& value : values) {
                    const QString given = dealing::KeptServerAttribute(name, attribute, value);
                    if (given.isEmpty())
                        continue;
                    kept = true;
                    const QString markup = QStringLiteral("<%1 %2=\"%3\">").arg(name, attribute, given) +
                                           (element.isVoid ? QString() : QStringLiteral("x</%1>").arg(name));
                    const QString fault = dealingtest::ServerMarkupFault(markup);
                    QVERIFY2(fault.isEmpty(), qPrintable(fault));
                }
                QVERIFY2(kept == listed, qPrintable(QStringLiteral("%1 %2: kept by the rewrite %3, listed %4")
                                                        .arg(name, attribute)
                                                        .arg(kept)
                                                        .arg(listed)));
            }
        }
    }

    // What an ordinary message keeps (every named reference, numbers as
    // Windows-1252 reads them, elements closed as they open, preformatted
    // lines, tables' frames, room, widths and backgrounds, alignment, font
    // sizes) reads strictly too, and read again is the same markup.
    void ordinaryMarkupReadsStrictly_data()
    {
        QTest::addColumn<QString>("text");
        QString numbers = QStringLiteral("<b>x</b> ");
        for (int code = 128; code < 160; ++code)
            numbers += QStringLiteral("&#%1;&#x%2;").arg(code).arg(code, 0, 16);
        QTest::newRow("Windows-1252 numbers, the undefined too") << numbers;
        QTest::newRow("named references")
            << QStringLiteral("<b>Op&eacute;ration</b> &rsquo;EURUSD&rsquo; &euro;&nbsp;5 &amp; &lt;b&gt; &Omega;");
        QTest::newRow("closed as they open") << QStringLiteral("<b>a</b><p/>b<div/>c<br/>d<pre/>e<hr/>f");
        QTest::newRow("preformatted")
            << QStringLiteral("Rates:<pre>\n\nEUR  1.2345\n\tUSD\r\n0.9876 &#10;&#9;x&#129;</pre>after"
                              "<table><tr><td><pre>a\nb</pre></td></tr></table>");
        QTest::newRow("tables and alignment")
            << QStringLiteral("<table border cellpadding=0.004 cellspacing=1e1 width=\"33.333%\" bgcolor=RED "
                              "align=Center><tr><th align=right valign=bottom colspan=2>a</th></tr><tr><td>b<td "
                              "width=9>c</table><table width=1e-9 cellpadding=-0><tr><td>x</td></tr></table>"
                              "<p align=justify>j</p><h3 align=right>h</h3><div align=left>d</div>");
        QTest::newRow("preformatted words in a table cut by tags dropped")
            << QStringLiteral("<table><tr><td><table><tr><td><pre>") +
                   QStringLiteral("EUR 1.2345<tt></tt>").repeated(40) + QStringLiteral("</pre>");
        QTest::newRow("font sizes") << QStringLiteral("<font size=+0>a</font><font size=-9>b</font><font size=12>c"
                                                      "</font><font size=\"3\" color=\"#ABCDEF\">d</font>");
    }
    void ordinaryMarkupReadsStrictly()
    {
        QFETCH(QString, text);
        const dealing::ServerMarkup rewritten = dealing::RewriteServerMarkup(text);
        QVERIFY2(rewritten.refused.isEmpty(), qPrintable(rewritten.refused));
        const QString fault = dealingtest::ServerMarkupFault(rewritten.markup);
        QVERIFY2(fault.isEmpty(), qPrintable(fault + QStringLiteral("\n") + rewritten.markup));
        // Read again, the same markup, weighing no more.
        const dealing::ServerMarkup again = dealing::RewriteServerMarkup(rewritten.markup);
        QCOMPARE(again.markup, rewritten.markup);
        QVERIFY2(again.elements <= rewritten.elements,
                 qPrintable(QStringLiteral("%1 then %2").arg(rewritten.elements).arg(again.elements)));
        // What the text classes show of the rewrite is what they show of
        // the text itself.
        QTextDocument now;
        now.setHtml(rewritten.markup);
        QTextDocument before;
        before.setHtml(text);
        QCOMPARE(now.toPlainText(), before.toPlainText());
    }

    // The text classes make every line of preformatted words in a list an
    // item of its own: there the lines run on, so that the lists and items
    // they build are the tree's, counted against its bounds. Elsewhere,
    // in a cell too, the lines stay.
    void preformattedLinesInListsRunOn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an item in preformatted lines")
            << QStringLiteral("<pre><li>a\nb\nc</pre>") << QStringLiteral("a b c");
        QTest::newRow("preformatted lines in an item")
            << QStringLiteral("<ul><li><pre>a\nb</pre><li>c</ul>") << QStringLiteral("a b\nc");
        QTest::newRow("a list in preformatted lines")
            << QStringLiteral("<pre><ol>a\nb</ol>x\ny</pre>") << QStringLiteral("a b\nx\ny");
        QTest::newRow("a cell in an item")
            << QStringLiteral("<ul><li><table><tr><td><pre>a\nb</pre></td></tr></table></ul>")
            << QStringLiteral("\na\nb\n");
        // After a list closed inside preformatted lines, the text classes
        // go on writing into its last item: each line break there would
        // begin an item more, so the breaks run on.
        QTest::newRow("a list closed in preformatted lines, then line breaks")
            << QStringLiteral("<pre><li> </ul>&#10;\n&#10;") << QStringLiteral("    ");
        QTest::newRow("a rule in a list closed in preformatted lines")
            << QStringLiteral("<pre><ul><hr></ul>\n\n\n") << QStringLiteral("   ");
        QTest::newRow("empty lines after a list closed in preformatted lines")
            << QStringLiteral("<pre><ul><li>a</ul>\n\n\n\n<b>z</b>") << QStringLiteral("a    z");
        QTest::newRow("a numbered list closed in preformatted lines")
            << QStringLiteral("<pre><ol><li>a</ol>\n\n\n\n<b>z</b>") << QStringLiteral("a    z");
        QTest::newRow("a list closed with the preformatted lines around it")
            << QStringLiteral("<pre><pre><ul><li>a</pre>\n\n\n\n<b>z</b>") << QStringLiteral("a    z");
        QTest::newRow("a list closed with the division around it")
            << QStringLiteral("<pre><div><ul><li>a</div>\n\n\n\n<b>z</b>") << QStringLiteral("a    z");
        QTest::newRow("a list closed with the centring around it")
            << QStringLiteral("<pre><center><ul><li>a</center>\n\n\n\n<b>z</b>") << QStringLiteral("a    z");
        QTest::newRow("line breaks in bold after a list closed in preformatted lines")
            << QStringLiteral("<pre><ul><li>a</ul><b>\n\n</b>x\ny") << QStringLiteral("a  x y");
        QTest::newRow("an item holding a paragraph closed in preformatted lines")
            << QStringLiteral("<pre><ul><li><p>b</ul>\n\n\n<b>z</b>") << QStringLiteral("b   z");
        QTest::newRow("a list closed in preformatted lines in a cell")
            << QStringLiteral("<pre><table><tr><td><ul><li>a</ul>\n\n\n<b>z</b></table>")
            << QStringLiteral("\na   z\n");
        // Words after the list begin a line of their own: their lines stay.
        QTest::newRow("words after a list closed in preformatted lines")
            << QStringLiteral("<pre><ul><li>a</ul>\nx\ny</pre>") << QStringLiteral("a\n\nx\ny");
        QTest::newRow("a paragraph after a list closed in preformatted lines")
            << QStringLiteral("<pre><ul><li>a</ul><p>\nx\ny</pre>") << QStringLiteral("a\nx\ny");
        QTest::newRow("a table after a list closed in preformatted lines")
            << QStringLiteral("<pre><ul><li>a</ul><table><tr><td>t</table>\n\nx</pre>")
            << QStringLiteral("a\nt\n\n\nx");
    }
    void preformattedLinesInListsRunOn()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const dealing::ServerMarkup rewritten = dealing::RewriteServerMarkup(text);
        QVERIFY2(rewritten.refused.isEmpty(), qPrintable(rewritten.refused));
        QTextDocument document;
        document.setHtml(rewritten.markup);
        QCOMPARE(document.toPlainText(), shown);
        QVector<int> items;
        QVector<QTextList*> lists;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            if (QTextList* list = block.textList())
                if (!lists.contains(list)) {
                    lists.append(list);
                    items.append(list->count());
                }
        QCOMPARE(items, rewritten.listItems);
    }

    // A mail link keeps its address and at most a subject and a body, the
    // first of each: a mail program may add a file named by another field
    // to the draft, or copy the mail to someone else. A web address keeps
    // its query.
    void mailLinkKeepsAddressSubjectAndBody_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("kept");
        QTest::newRow("address alone") << QStringLiteral("mailto:desk@127.0.0.1")
                                       << QStringLiteral("mailto:desk@127.0.0.1");
        QTest::newRow("a file to attach")
            << QStringLiteral("mailto:desk@127.0.0.1?attach=/etc/passwd") << QStringLiteral("mailto:desk@127.0.0.1");
        QTest::newRow("subject, body and a file")
            << QStringLiteral("mailto:desk@127.0.0.1?subject=Margin%20call&amp;attach=/etc/passwd&amp;body=Call%20us")
            << QStringLiteral("mailto:desk@127.0.0.1?subject=Margin%20call&body=Call%20us");
        QTest::newRow("copies, the first subject")
            << QStringLiteral(
                   "mailto:desk@127.0.0.1?cc=a@127.0.0.1&amp;Subject=One&amp;bcc=b@127.0.0.1&amp;subject=Two")
            << QStringLiteral("mailto:desk@127.0.0.1?subject=One");
        QTest::newRow("a field written in escapes")
            << QStringLiteral("mailto:desk@127.0.0.1?%61ttach=/etc/passwd&amp;body=x")
            << QStringLiteral("mailto:desk@127.0.0.1?body=x");
        QTest::newRow("a body of two lines") << QStringLiteral("mailto:desk@127.0.0.1?body=a%0D%0Ab") << QString();
        QTest::newRow("a web address keeps its query") << QStringLiteral("https://127.0.0.1/terms?attach=x&amp;b=2")
                                                       << QStringLiteral("https://127.0.0.1/terms?attach=x&b=2");
        // A mail program reads the address decoded: a field, a part or a
        // second address hidden in escapes is no address of one desk.
        QTest::newRow("a file to attach behind an escaped question mark")
            << QStringLiteral("mailto:desk@127.0.0.1%3Fattach=/etc/passwd") << QString();
        QTest::newRow("a field behind an escaped ampersand")
            << QStringLiteral("mailto:desk@127.0.0.1?subject=x%26attach=/etc/passwd")
            << QStringLiteral("mailto:desk@127.0.0.1?subject=x%26attach%3D/etc/passwd");
        QTest::newRow("an escaped ampersand in the address")
            << QStringLiteral("mailto:desk@127.0.0.1%26attach=/etc/passwd") << QString();
        QTest::newRow("an escaped hash in the address") << QStringLiteral("mailto:desk@127.0.0.1%23x") << QString();
        QTest::newRow("a second address") << QStringLiteral("mailto:desk@127.0.0.1,evil@127.0.0.1") << QString();
        QTest::newRow("a second address escaped")
            << QStringLiteral("mailto:desk@127.0.0.1%2Cevil@127.0.0.1") << QString();
        QTest::newRow("a second address after a semicolon")
            << QStringLiteral("mailto:desk@127.0.0.1;evil@127.0.0.1") << QString();
        QTest::newRow("two at signs") << QStringLiteral("mailto:desk@evil@127.0.0.1") << QString();
        // Read as the text classes read it: a space in a path is a space,
        // written escaped.
        QTest::newRow("a web address with spaces in its path")
            << QStringLiteral("https://127.0.0.1/Terms of Business.pdf")
            << QStringLiteral("https://127.0.0.1/Terms%20of%20Business.pdf");
    }
    void mailLinkKeepsAddressSubjectAndBody()
    {
        QFETCH(QString, href);
        QFETCH(QString, kept);
        const QString text = QStringLiteral("Write to <a href=\"%1\">the desk</a>.").arg(href);
        CMyDealerMessage window(nullptr, text, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.view()->toPlainText(), QStringLiteral("Write to the desk."));
        QCOMPARE(linksIn(window.view()->document()), kept.isEmpty() ? QStringList() : QStringList{kept});
        const QString fault = dealingtest::ServerMarkupFault(dealing::RewriteServerMarkup(text).markup);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A link of a server text is opened by the same rule as the rewrite
    // keeps it, whoever hands it over: a link the rewrite would not keep
    // is never opened, and one it keeps opens as the rewrite writes it.
    void linksOpenByTheRewritesRule_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("opened");
        QTest::newRow("a web address") << QStringLiteral("https://127.0.0.1/terms?a=1")
                                       << QStringLiteral("https://127.0.0.1/terms?a=1");
        QTest::newRow("a web address with spaces in its path")
            << QStringLiteral("https://127.0.0.1/Terms of Business.pdf")
            << QStringLiteral("https://127.0.0.1/Terms%20of%20Business.pdf");
        QTest::newRow("a mail address with a subject") << QStringLiteral("mailto:desk@127.0.0.1?subject=Margin")
                                                       << QStringLiteral("mailto:desk@127.0.0.1?subject=Margin");
        QTest::newRow("a mail address with a file to attach")
            << QStringLiteral("mailto:desk@127.0.0.1?attach=/etc/passwd") << QStringLiteral("mailto:desk@127.0.0.1");
        QTest::newRow("a file to attach behind an escaped question mark")
            << QStringLiteral("mailto:desk@127.0.0.1%3Fattach=/etc/passwd") << QString();
        QTest::newRow("a second address escaped")
            << QStringLiteral("mailto:desk@127.0.0.1%2Cevil@127.0.0.1") << QString();
        QTest::newRow("a script") << QStringLiteral("javascript:alert(1)") << QString();
        QTest::newRow("a file") << QStringLiteral("file:///etc/passwd") << QString();
        QTest::newRow("a control character escaped") << QStringLiteral("https://127.0.0.1/a%0Ab") << QString();
    }
    void linksOpenByTheRewritesRule()
    {
        QFETCH(QString, href);
        QFETCH(QString, opened);
        QList<QUrl> urls;
        const auto desktop = DesktopLauncher::desktopOpener();
        const auto programs = DesktopLauncher::programStarter();
        DesktopLauncher::desktopOpener() = [&urls](const QUrl& url) {
            urls << url;
            return true;
        };
        DesktopLauncher::programStarter() = [](const QString&, const QStringList&) { return false; };
        // As a view hands a link over: read tolerantly.
        dealing::OpenServerLink(QUrl(href));
        DesktopLauncher::desktopOpener() = desktop;
        DesktopLauncher::programStarter() = programs;
        if (opened.isEmpty()) {
            QVERIFY2(urls.isEmpty(), qPrintable(urls.value(0).toString(QUrl::FullyEncoded)));
            return;
        }
        QCOMPARE(urls.size(), 1);
        QCOMPARE(urls.first().toString(QUrl::FullyEncoded), opened);
        // The rewrite keeps the same link.
        QCOMPARE(dealing::KeptServerAttribute(QStringLiteral("a"), QStringLiteral("href"), href), opened);
    }

    // An element closed as it opens, a slash right after its name, that
    // ends the text makes nothing to the text classes: the rewrite adds no
    // empty line, nor a line break, that the text itself did not show.
    void closedElementEndingTheTextAddsNoLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a paragraph") << QStringLiteral("<b>Margin call</b><p/>");
        QTest::newRow("a paragraph after a paragraph") << QStringLiteral("<p>Margin call</p><p/>");
        QTest::newRow("a paragraph after a list") << QStringLiteral("<ul><li>EURUSD</li></ul><p/>");
        QTest::newRow("a paragraph in bold left open") << QStringLiteral("<b>Margin call<p/>");
        QTest::newRow("a division") << QStringLiteral("<b>Margin call</b><div/>");
        QTest::newRow("a heading") << QStringLiteral("<b>Margin call</b><h2/>");
        QTest::newRow("preformatted lines") << QStringLiteral("<b>Margin call</b><pre/>");
        QTest::newRow("a rule") << QStringLiteral("<b>Margin call</b><hr/>");
        QTest::newRow("a line break") << QStringLiteral("<b>Margin call</b><br/>");
        QTest::newRow("a list item") << QStringLiteral("<b>Margin call</b><li/>");
        QTest::newRow("a cell") << QStringLiteral("<b>Margin call</b><td/>");
        QTest::newRow("a paragraph, a space after it") << QStringLiteral("<b>Margin call</b><p/> ");
        QTest::newRow("a paragraph, words after it") << QStringLiteral("<b>Margin call</b><p/>Call us");
        QTest::newRow("a paragraph closed after a space") << QStringLiteral("<b>Margin call</b><p />");
        QTest::newRow("a paragraph left open") << QStringLiteral("<b>Margin call</b><p>");
        QTest::newRow("a paragraph closed") << QStringLiteral("<b>Margin call</b><p></p>");
    }
    void closedElementEndingTheTextAddsNoLine()
    {
        QFETCH(QString, text);
        const dealing::ServerMarkup rewritten = dealing::RewriteServerMarkup(text);
        QVERIFY2(rewritten.refused.isEmpty(), qPrintable(rewritten.refused));
        QTextDocument now;
        now.setHtml(rewritten.markup);
        QTextDocument before;
        before.setHtml(text);
        QCOMPARE(now.blockCount(), before.blockCount());
        QCOMPARE(now.toPlainText(), before.toPlainText());
        // In the window too.
        CMyDealerMessage window(nullptr, text, nullptr);
        QCOMPARE(window.view()->document()->blockCount(), before.blockCount());
        QCOMPARE(window.view()->toPlainText(), before.toPlainText());
    }

    // An element dropped whole (a head, a style block, a script, a title)
    // left open again and again, before closing tags a letter or digit
    // makes no close of: each part of the text is searched once a name for
    // a close, not once a tag. What the text shows stays as it was.
    void closesAreSearchedOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");
        const int half = 16383;
        const int packet = 32767;
        for (const char* name : {"head", "style", "script", "title"}) {
            const QString tag = QStringLiteral("<%1>").arg(QLatin1String(name));
            const QString falseClose = QStringLiteral("</") + QLatin1String(name) + QLatin1Char('0');
            const QString opened = QStringLiteral("<b>x</b>") + repeatedUpTo(tag, half);
            // A head left open drops only its tag; the others take the
            // rest of the text along. A tag never ended goes with the rest.
            const bool head = QLatin1String(name) == QLatin1String("head");
            QTest::addRow("%s left open before false closes", name)
                << opened + repeatedUpTo(falseClose, packet - opened.size()) << QStringLiteral("x");
            QTest::addRow("a packet of %s left open", name)
                << QStringLiteral("<b>x</b>") + repeatedUpTo(tag, packet - 9) + QStringLiteral("y")
                << (head ? QStringLiteral("xy") : QStringLiteral("x"));
            const QString closed = tag + QStringLiteral("gone</%1>y").arg(QLatin1String(name));
            const QString again = repeatedUpTo(closed, packet - 8);
            QTest::addRow("%s closed again and again", name) << QStringLiteral("<b>x</b>") +
                    again << QStringLiteral("x") + QString(again.count(closed), QLatin1Char('y'));
        }
        QTest::newRow("heads left open before closes of another element") << QStringLiteral("<b>x</b>") +
                repeatedUpTo(QStringLiteral("<head></head0>"), packet - 8) << QStringLiteral("x");
    }
    void closesAreSearchedOnce()
    {
        QFETCH(QString, text);
        QFETCH(QString, words);
        const dealing::ServerMarkup rewritten = dealing::RewriteServerMarkup(text);
        QVERIFY2(rewritten.refused.isEmpty(), qPrintable(rewritten.refused));
        // Four names, each part of the text searched once for each.
        QVERIFY2(rewritten.closeSearched <= 4 * qint64(text.size()) + 64,
                 qPrintable(QStringLiteral("%1 characters searched in a text of %2")
                                .arg(rewritten.closeSearched)
                                .arg(text.size())));
        QTextDocument shown;
        shown.setHtml(rewritten.markup);
        QCOMPARE(shown.toPlainText(), words);
    }
};

QTEST_MAIN(TestServerText)
#include "tst_servertext.moc"
