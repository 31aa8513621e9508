/*
 * Builds the platform description sent at login and decodes small bodies received from the server.
 * Outgoing data goes from CGetVersion's texts to one XML element, then through Encrypt into a
 * counted body. The incoming classes check the length before they change a member, so a rejected
 * body leaves the earlier values in place. Levels puts a picture on top of the decoded tariff,
 * chosen by its id from a map that must be filled first.
 */
#include "modules/dealing/model/platform.h"

#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/protocol/scrambler.h"

#include <QGuiApplication>
#include <QScreen>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <sys/utsname.h>

namespace Utils {
namespace SystemInfo {
namespace {
UnameFunction& unameFunction()
{
    static UnameFunction function = [](utsname* out) { return ::uname(out); };
    return function;
}
} // namespace

void SetUname(UnameFunction function)
{
    // An empty function brings back the real uname; stored as it is, it would make the call in
    // GetOSVersion throw.
    unameFunction() = function ? std::move(function) : UnameFunction([](utsname* out) { return ::uname(out); });
}

std::string GetOSVersion()
{
    // Zeroed, so a field the call leaves unset reads as an empty string and is skipped below with
    // its separator.
    utsname info{};
    if (unameFunction()(&info) != 0)
        return "Linux";
    std::string text = info.sysname;
    if (info.machine[0])
        text += std::string(" ") + info.machine;
    if (info.version[0])
        text += std::string(", ") + info.version;
    if (info.release[0])
        text += std::string(", ") + info.release;
    return text;
}
} // namespace SystemInfo
} // namespace Utils

namespace VersionCommon {
CGetVersion::CGetVersion()
    : OS(QStringLiteral("Linux")), OSExtension(QString::fromStdString(Utils::SystemInfo::GetOSVersion())),
      Terminal(QStringLiteral("Vormi")), TerminalExtension(QString::asprintf("Vormi %d.%d.%d (%d)", 1, 6, 0, 209))
{
    QRect geometry;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        geometry = screen->geometry();
    // QRect::right() is left + width - 1, so 1 is added back: 0 to 1919 gives 1920. Without a
    // screen the null rectangle gives "0x0".
    DesktopResolution =
        QString::asprintf("%dx%d", geometry.right() - geometry.left() + 1, geometry.bottom() - geometry.top() + 1);
}
} // namespace VersionCommon

namespace Information {
Platform::Platform()
{
    // The order matters: EncryptXmlPacket packs m_xml, so a later refill needs a new encryption
    // before Body() shows it.
    FillXmlPacket();
    EncryptXmlPacket();
}

void Platform::FillXmlPacket()
{
    const VersionCommon::CGetVersion version;
    QString text;
    QXmlStreamWriter writer(&text);
    writer.writeStartElement(QStringLiteral("P"));
    writer.writeAttribute(QStringLiteral("Terminal"), version.Terminal);
    writer.writeAttribute(QStringLiteral("TerminalExtension"), version.TerminalExtension);
    writer.writeAttribute(QStringLiteral("OS"), version.OS);
    writer.writeAttribute(QStringLiteral("OSExtension"), version.OSExtension);
    writer.writeAttribute(QStringLiteral("DesktopResolution"), version.DesktopResolution);
    writer.writeEndElement();
    m_xml = text;
}

void Platform::EncryptXmlPacket()
{
    // The 16-bit count bounds the text; the platform texts are far shorter.
    const QByteArray plain = m_xml.toLocal8Bit().left(65000);
    QByteArray scrambled(plain.size() + 1, 0);
    const int n = Encrypt(plain.constData(), plain.size(), scrambled.data());
    m_body.clear();
    dealproto::ByteWriter w(m_body);
    // Layout: one byte 1, a 16-bit count, n text bytes, a zero. For n = 100 the vector holds 104
    // bytes and Length() answers 103.
    w.u8(1);
    w.u16(uint16_t(n));
    w.bytes(scrambled.constData(), n);
    // Length() always subtracts this byte; without it the last text byte would be cut off.
    w.u8(0);
}
} // namespace Information

bool CVersionServers::InitPacket(const CIdsPacket& packet)
{
    return fillArray(packet.bodyData(), packet.bodyLength());
}

bool CVersionServers::fillArray(const unsigned char* data, int count)
{
    if (!data || count <= 0)
        return false;
    if (count < Size) {
        dealproto::LogMessage(QStringLiteral("Short version body ignored in <CVersionServers::fillArray>"));
        return false;
    }
    // Three 16-bit fields and one 32-bit field use exactly the 10 bytes of Size; later bytes are
    // ignored.
    dealproto::ByteReader in(data, count);
    major = in.u16();
    minor = in.u16();
    third = in.u16();
    build = in.u32();
    return true;
}

QString CVersionServers::getVersionStr() const
{
    return QString::asprintf("%d.%d.%d (%d)", int(major), int(minor), int(third), int(build));
}

namespace service {
// The constructor relies on this, since the numeric members have no initialisers of their own.
void TariffInfo::Init()
{
    m_id = 0;
    m_colour = 0;
    m_value = 0;
    m_name.clear();
}

bool TariffInfo::InitPacket(const CIdsPacket& packet)
{
    const int length = packet.bodyLength();
    if (length <= 0)
        return false;
    if (length < 10) {
        dealproto::LogMessage(QStringLiteral("Short tariff body ignored in <TariffInfo::Init>"));
        return false;
    }
    dealproto::ByteReader in(packet.bodyData(), length);
    m_id = in.i32();
    m_colour = in.u32();
    m_value = in.u16();
    m_name.clear();
    const unsigned char* data = packet.bodyData();
    // The name follows the 4 + 4 + 2 byte head as 16-bit units, low byte first: 41 00 is "A". An
    // odd last byte is dropped, and a zero unit ends the name early.
    for (int i = 10; i + 1 < length; i += 2) {
        const ushort unit = ushort(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        m_name.append(QChar(unit));
    }
    return true;
}

void TariffInfo::Swap(TariffInfo& other)
{
    std::swap(m_id, other.m_id);
    std::swap(m_colour, other.m_colour);
    std::swap(m_value, other.m_value);
    m_name.swap(other.m_name);
}

Levels::Levels()
{
    FillPictureMap();
}

Levels::Levels(const Levels& other) : m_info(other.m_info), m_paths(other.m_paths)
{
    if (other.m_picture)
        m_picture = std::make_unique<QPixmap>(*other.m_picture);
}

Levels& Levels::operator=(const Levels& other)
{
    if (this != &other) {
        // Copying before swapping leaves this object unchanged if the copy throws.
        Levels copy(other);
        Swap(copy);
    }
    return *this;
}

void Levels::Init()
{
    m_info.Init();
    m_picture.reset();
}

bool Levels::InitPacket(const CIdsPacket& packet)
{
    if (!m_info.InitPacket(packet))
        return false;
    // Must follow the tariff's decoding, because the picture is looked up by the new id.
    m_picture.reset(GetLevelPicture());
    return true;
}

QPixmap* Levels::GetLevelPicture() const
{
    const QString path = PicturePath();
    // The caller owns the result. An unmapped id gives a null pixmap, not a null pointer.
    return path.isEmpty() ? new QPixmap() : new QPixmap(path);
}

void Levels::FillPictureMap()
{
    m_paths.clear();
    addPicture(201, QStringLiteral("microLevel.png"));
    addPicture(101, QStringLiteral("baseLevel.png"));
    addPicture(202, QStringLiteral("silverLevel.png"));
    addPicture(102, QStringLiteral("silverLevel.png"));
    addPicture(203, QStringLiteral("goldLevel.png"));
    addPicture(103, QStringLiteral("goldLevel.png"));
    addPicture(204, QStringLiteral("platinumLevel.png"));
    addPicture(104, QStringLiteral("platinumLevel.png"));
    addPicture(205, QStringLiteral("diamondLevel.png"));
    addPicture(105, QStringLiteral("diamondLevel.png"));
    addPicture(206, QStringLiteral("exclusiveLevel.png"));
}

void Levels::addPicture(int id, const QString& file)
{
    // The first file added for an id wins; ":/" makes it a Qt resource path.
    if (!m_paths.contains(id))
        m_paths.insert(id, QStringLiteral(":/") + file);
}

void Levels::Swap(Levels& other)
{
    m_info.Swap(other.m_info);
    m_picture.swap(other.m_picture);
    m_paths.swap(other.m_paths);
}
} // namespace service

namespace dealOptions {
void Packet::InitPacket(const CIdsPacket& packet)
{
    fill(packet.bodyData(), packet.bodyLength());
}

void Packet::fill(const unsigned char* bytes, int count)
{
    if (!bytes || count <= 0)
        return;
    dealproto::ByteReader in(bytes, count);
    const uint8_t scrambled = in.u8();
    const int m = in.u16();
    // The text must lie inside the body; otherwise the previous delay stays.
    if (!in.ok() || m == 0 || m > count - 3) {
        if (m > count - 3)
            dealproto::LogMessage(QStringLiteral("Deal options text beyond the body in <dealOptions::Packet::fill>"));
        return;
    }
    // The spare byte is cut off again by truncate, so the XML reader sees exactly m bytes.
    QByteArray text(m + 1, 0);
    if (scrambled)
        Decrypt(reinterpret_cast<const char*>(bytes + 3), unsigned(m), text.data());
    else
        std::memcpy(text.data(), bytes + 3, size_t(m));
    text.truncate(m);
    // Unlike the early returns above, text without a usable attribute does replace the previous
    // delay, with -1.
    int delay = -1;
    QXmlStreamReader reader(text);
    // The call answers false at an end tag, so P is found as the root or down a chain of first
    // children.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("P")) {
            bool ok = false;
            const int value = reader.attributes().value(QLatin1String("BtnCancelInstant")).toInt(&ok);
            if (ok)
                delay = value;
            break;
        }
    }
    m_data = Data(delay);
}
} // namespace dealOptions
