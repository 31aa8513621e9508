/*
 * Builds two tables of sample server messages, one to be compared character by character and line
 * by line, the other as pictures. Each function fills a fresh vector through a small local helper
 * and returns it by value, so the two share no state and may be called in either order. The first
 * table goes from plain text through character references to blocks, tables, alignment and font
 * sizes, with odd spellings beside the usual ones. The second is shorter, mixes several features
 * in a message and gives each one a picture name.
 */
#include "modules/dealing/tests/common/ordinarymessages.h"

namespace dealingtest {

// Rows come back in the order they are added. A row's name is kept as a bare pointer, which is
// sound because the names passed here are string literals that live as long as the program; a name
// built at run time would dangle.
QVector<OrdinaryMessage> OrdinaryMessagesLookedAt()
{
    QVector<OrdinaryMessage> messages;
    // The picture name stays empty, as these rows are not kept as pictures.
    auto add = [&messages](const char* row, const QString& text) { messages.push_back({row, QString(), text}); };
    // There is no tag here, yet the text has a line break, a bare ampersand and a bare less-than
    // sign, which must all come out as typed.
    add("plain words", QStringLiteral("Price expired. Request new price!\nLimit is bad & 1 < 2"));
    add("bold", QStringLiteral("<b>MARGIN CALL</b>: your account is below the margin."));
    add("colour", QStringLiteral("Stop <font color=\"#cc0000\">EURUSD</font> and <font color=red>GBPUSD</font> now"));
    // The &amp; stands inside an attribute, where references count too: the link's address ends in
    // a=1&b=2.
    add("link",
        QStringLiteral("Read <a href=\"https://127.0.0.1/terms?a=1&amp;b=2\">the terms</a> or "
                       "<a href=\"mailto:desk@127.0.0.1\">write</a>."));
    add("small table",
        QStringLiteral("<p>Margin call</p><table border=1><tr><th>Pair</th><th>Lots</th></tr>"
                       "<tr><td>EURUSD</td><td>1.5</td></tr><tr><td>USDCHF</td><td>0.3</td></tr></table>"));
    add("list",
        QStringLiteral("Weekend hours:<ul><li>Friday 22:00</li><li>Sunday 21:00</li></ul>"
                       "<ol><li>first</li><li>second</li></ol>"));
    // The euro sign is written in three ways that must give one character: by name, as decimal
    // 8364 and as hexadecimal 20AC, which is the same number. The escaped <tags> must show as
    // words and not be taken for a tag.
    add("everything",
        QStringLiteral("<h3>Notice</h3><p><b>Bold</b>, <i>slanted</i>, <u>underlined</u>, <s>struck</s>, "
                       "<em>stressed</em>, <strong>strong</strong>, x<sup>2</sup> H<sub>2</sub>O &amp; "
                       "&lt;tags&gt; &nbsp;&euro;&#8364;&#x20AC;</p><center>centred</center><hr>"
                       "<div>a line<br>and another</div>"));
    // The named references of French, German and Spanish desks, and
    // every other name of HTML 4 but the spaces of other widths (shown
    // as plain spaces) and the logical and/or (the text classes read
    // them as other signs).
    add("named references, desks",
        QStringLiteral("<b>Op&eacute;ration</b> &rsquo;EURUSD&rsquo; &lsquo;x&rsquo; &ldquo;y&rdquo; "
                       "&uuml;&ouml;&auml;&szlig; &ntilde;&ccedil;&agrave; &frac12; &rarr; &Eacute; &apos;"));
    // Names already in the row for the desks, such as &eacute;, &szlig; and &frac12;, are not
    // repeated here, so taking one out of that row drops it from the named references altogether.
    add("named references, Latin-1",
        QStringLiteral("<b>1</b> &iexcl;&cent;&pound;&curren;&yen;&brvbar;&sect;&uml;&copy;&ordf;&laquo;&not;"
                       "&shy;&reg;&macr;&deg;&plusmn;&sup2;&sup3;&acute;&micro;&para;&middot;&cedil;&sup1;"
                       "&ordm;&raquo;&frac14;&frac34;&iquest;&Agrave;&Aacute;&Acirc;&Atilde;&Auml;&Aring;"
                       "&AElig;&Ccedil;&Egrave;&Ecirc;&Euml;&Igrave;&Iacute;&Icirc;&Iuml;&ETH;&Ntilde;&Ograve;"
                       "&Oacute;&Ocirc;&Otilde;&Ouml;&times;&Oslash;&Ugrave;&Uacute;&Ucirc;&Uuml;&Yacute;"
                       "&THORN;&aacute;&acirc;&atilde;&aring;&aelig;&egrave;&ecirc;&euml;&igrave;&iacute;"
                       "&icirc;&iuml;&eth;&ograve;&oacute;&ocirc;&otilde;&divide;&oslash;&ugrave;&uacute;"
                       "&ucirc;&yacute;&thorn;&yuml;"));
    // Case tells names apart: &larr; is a single arrow and &lArr; a double one, and likewise
    // &dagger; and &Dagger;. &sub; and &sup; are set signs here, not the tags of the same name.
    // &zwnj;, &zwj;, &lrm; and &rlm; have no visible shape, so only a comparison of characters can
    // notice them.
    add("named references, signs",
        QStringLiteral("<b>2</b> &OElig;&oelig;&Scaron;&scaron;&Yuml;&fnof;&circ;&tilde;&zwnj;&zwj;&lrm;&rlm;"
                       "&ndash;&mdash;&sbquo;&bdquo;&dagger;&Dagger;&permil;&prime;&Prime;&lsaquo;&rsaquo;"
                       "&oline;&frasl;&image;&weierp;&real;&trade;&alefsym;&larr;&uarr;&darr;&harr;&crarr;"
                       "&lArr;&uArr;&rArr;&dArr;&hArr;&forall;&part;&exist;&empty;&nabla;&isin;&notin;&ni;"
                       "&prod;&sum;&minus;&lowast;&radic;&prop;&infin;&ang;&cap;&cup;&int;&there4;&sim;"
                       "&cong;&asymp;&ne;&equiv;&le;&ge;&sub;&sup;&nsub;&sube;&supe;&oplus;&otimes;&perp;"
                       "&sdot;&lceil;&rceil;&lfloor;&rfloor;&lang;&rang;&loz;&spades;&clubs;&hearts;&diams;"));
    // Some names begin with another whole name, as &thetasym; with theta and &sigmaf; with sigma,
    // so a name has to be matched up to its semicolon.
    add("named references, Greek",
        QStringLiteral("<b>3</b> &Alpha;&Beta;&Gamma;&Delta;&Epsilon;&Zeta;&Eta;&Theta;&Iota;&Kappa;&Lambda;"
                       "&Mu;&Nu;&Xi;&Omicron;&Pi;&Rho;&Sigma;&Tau;&Upsilon;&Phi;&Chi;&Psi;&Omega;&alpha;"
                       "&beta;&gamma;&delta;&epsilon;&zeta;&eta;&theta;&iota;&kappa;&lambda;&mu;&nu;&xi;"
                       "&omicron;&pi;&rho;&sigmaf;&sigma;&tau;&upsilon;&phi;&chi;&psi;&omega;&thetasym;"
                       "&upsih;&piv;"));
    // Near misses of known names: wrong case, no semicolon, a letter too many, and a name that
    // does not exist.
    add("names not read", QStringLiteral("<b>4</b> &EACUTE; &eacute x &eacutex; &nosuch; &amp x &thetasymx;"));
    // By Unicode the numbers 128 to 159 are control characters, but web pages use them for the
    // Windows-1252 signs: 128 is the euro, 150 a dash, 146 to 148 quotes. The last two repeat 128
    // and 150 in hexadecimal.
    add("Windows-1252 numbers",
        QStringLiteral("<b>Deposit</b> at least &#128;500 &#150; &#146;EURUSD&#146; &#147;x&#148; &#153; "
                       "&#x80;&#x96;"));
    // Appends all 32 references from &#128; to &#159;, among them 129, 141, 143, 144 and 157, to
    // which Windows-1252 gives no sign.
    QString allOfThem = QStringLiteral("<b>5</b> ");
    for (int code = 128; code < 160; ++code)
        allOfThem += QStringLiteral("&#%1;").arg(code);
    add("Windows-1252 numbers, the undefined too", allOfThem);
    // XML takes <p/> as an empty paragraph, while HTML ignores the slash and leaves the paragraph
    // open, so what matters is how the words after it look.
    add("paragraph closed as it opens", QStringLiteral("<b>Line one</b><p/>Line two"));
    add("division closed as it opens", QStringLiteral("<b>Line one</b><div/>Line two"));
    add("line break closed as it opens", QStringLiteral("<b>Line one</b><br/>Line two<br />three"));
    // The words after each tag show whether it stayed open: nine would be bold, ten a link and
    // eleven red.
    add("more closed as they open",
        QStringLiteral("<p>Line one<p/>Line two</p><p/>three<h2/>four<center/>five<pre/>six<ul/>seven"
                       "<hr/>eight<b/>nine<a href=\"http://127.0.0.1/\"/>ten<font color=red/>eleven"));
    // HTML drops a line break directly after <pre>. Double spaces, the tab, the CR LF pair,
    // trailing spaces and the empty line inside are kept apart from ordinary text, where they
    // would collapse.
    add("preformatted", QStringLiteral("Rates:<pre>\nEUR  1.2345\n\tUSD\r\n0.9876  \n\n<b>GBP</b>  1.1000</pre>after"));
    // Of the two breaks after the first <pre> only one is dropped, so an empty line remains. The
    // references 10, 13 and 9 bring in a line feed, a carriage return and a tab as characters.
    add("preformatted, a first empty line",
        QStringLiteral("<pre>\n\nEUR  1.2345 &#10; a&#13;b &#9;c</pre><p>x <pre>in  p</pre> y</p>"
                       "<pre>a<p>in p  x\ny</p>b</pre>"));
    add("bordered table, figures right-aligned",
        QStringLiteral("<p>Margin call</p><table border=2 cellpadding=4 cellspacing=0 width=300 align=right>"
                       "<tr><th>Pair</th><th align=right>Lots</th></tr>"
                       "<tr><td>EURUSD</td><td align=right>1.5</td></tr>"
                       "<tr><td>USDCHF</td><td align=right valign=bottom>0.3</td></tr></table>"));
    // Attribute values in loose spellings: border with no value or an empty one, a fractional
    // padding, a share with spaces around it, capitals, and lengths ending in px.
    add("table, width a share, background",
        QStringLiteral("<table border cellpadding=3.5 width=\"50%\" bgcolor=\"#eeeeee\" align=center>"
                       "<tr><td valign=top>1</td><td valign=middle>2</td><td align=center>3</td>"
                       "<td align=justify>4</td><td align=left>5</td></tr></table>"
                       "<table width=\" 40 % \" bgcolor=red align=LEFT border=\"\"><tr><td>x</td></tr></table>"
                       "<table width=300px border=2px cellspacing=7px><tr><td>x</td></tr></table>"));
    // The inner paragraph has no alignment of its own inside a right-aligned division, and the
    // tail follows once it has closed.
    add("lines aligned",
        QStringLiteral("<p align=right>right</p><p align=center>centre</p><p align=justify>justified</p>"
                       "<p align=left>left</p><div align=right>division<p>inner</p>tail</div>"
                       "<h1 align=center>heading</h1><h6 align=RIGHT>small</h6><p align=\" center \">x</p>"));
    // Signed sizes count from the usual size 3: +4 reaches 7, the largest, and -2 reaches 1, the
    // smallest, so -3 falls below the scale.
    add("font sizes",
        QStringLiteral("<font size=1>1</font><font size=2>2</font><font size=3>3</font><font size=4>4</font>"
                       "<font size=5>5</font><font size=6>6</font><font size=7>7</font><font size=-3>a</font>"
                       "<font size=-2>b</font><font size=-1>c</font><font size=+1>d</font><font size=+2>e</font>"
                       "<font size=+3>f</font><font size=+4>g</font><font size=+0>h</font>"
                       "<p><font size=\" 5\">big <b>bold</b></font> <font size=4 color=red>y</font></p>"));
    return messages;
}

// Picture names must stay different from one another and steady, since each one finds the kept
// picture of its message; renaming one cuts that link.
QVector<OrdinaryMessage> OrdinaryMessagesPictured()
{
    QVector<OrdinaryMessage> messages;
    auto add = [&messages](const char* row, const QString& picture, const QString& text) {
        messages.push_back({row, picture, text});
    };
    add("references", QStringLiteral("references"),
        QStringLiteral("<b>Op&eacute;ration</b> &rsquo;EURUSD&rsquo; &ldquo;cl&ocirc;tur&eacute;e&rdquo;"
                       " &mdash; &Uuml;bersicht &szlig; &ntilde; &frac12; &rarr; &hellip;"));
    add("euro", QStringLiteral("euro"),
        QStringLiteral("<b>Deposit</b> at least &#128;500 &#150; &#147;EURUSD&#148;&#153; "
                       "&euro;&#8364;"));
    add("closed paragraph", QStringLiteral("closedparagraph"),
        QStringLiteral("<b>Line one</b><p/>Line two<div/>Line three<br/>Line four"));
    add("preformatted", QStringLiteral("preformatted"),
        QStringLiteral("Rates:<pre>\nEUR  1.2345\nUSD  0.9876\n\tGBP  1.1000</pre>"));
    add("bordered table", QStringLiteral("borderedtable"),
        QStringLiteral("<p align=center><b>Margin call</b></p>"
                       "<table border=1 cellpadding=3 cellspacing=0 align=right "
                       "width=60% bgcolor=#ffffcc><tr><th>Pair</th><th align=right>Lots</th>"
                       "<th align=right>Margin</th></tr><tr><td>EURUSD</td>"
                       "<td align=right>1.5</td><td align=right>1,250.00</td></tr>"
                       "<tr><td>USDCHF</td><td align=right>0.3</td>"
                       "<td align=right valign=bottom>310.50</td></tr></table>"));
    // 129 and 157 have no sign in Windows-1252 and stand next to 150 and 146, which do, so both
    // cases share one picture.
    add("preformatted in a table, undefined numbers", QStringLiteral("preformattedtable"),
        QStringLiteral("<table border=1 cellpadding=2><tr><td><pre>EUR  1.2345\nUSD  0.9876\n\tGBP</pre></td>"
                       "<td valign=top>code &#129;&#157; &#150; &#146;x&#146;</td></tr></table>"));
    add("font size", QStringLiteral("fontsize"),
        QStringLiteral("<font size=1>small</font> <font size=3>usual</font> "
                       "<font size=+2 color=red>larger</font> <font size=7>largest</font>"));
    return messages;
}

} // namespace dealingtest
