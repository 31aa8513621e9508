// Session data of the login: the platform information the terminal sends
// (217), each server's version (172), the account's service level (212) and
// the deal options (215).
#pragma once

#include <QColor>
#include <QMap>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CIdsPacket;
struct utsname;

namespace Utils {
namespace SystemInfo {
// The uname call; tests replace it. Answers what uname answers.
using UnameFunction = std::function<int(utsname*)>;
void SetUname(UnameFunction function);
std::string GetOSVersion();
} // namespace SystemInfo
} // namespace Utils

namespace VersionCommon {
struct CGetVersion
{
    CGetVersion();
    QString OS;
    QString OSExtension;
    QString Terminal;
    QString TerminalExtension;
    QString DesktopResolution;
};
} // namespace VersionCommon

namespace Information {
class Platform
{
public:
    Platform();
    const unsigned char* Body() const { return m_body.data(); }
    // n + 3: the trailing zero is not sent.
    int Length() const { return int(m_body.size()) - 1; }
    const QString& xml() const { return m_xml; }
    void FillXmlPacket();
    void EncryptXmlPacket();

private:
    QString m_xml;
    std::vector<unsigned char> m_body;
};
} // namespace Information

class CVersionServers
{
public:
    enum { Size = 10 };
    CVersionServers() = default;
    void ClearData() { major = minor = third = 0, build = 0; }
    // Whole 10 bytes or nothing (false for a shorter body).
    bool InitPacket(const CIdsPacket& packet);
    bool fillArray(const unsigned char* data, int count);
    QString getVersionStr() const;

    uint16_t major = 0, minor = 0, third = 0;
    uint32_t build = 0;
};

namespace service {
class TariffInfo
{
public:
    TariffInfo() { Init(); }
    void Init();
    // Nothing for a body shorter than its 10-byte head (false).
    bool InitPacket(const CIdsPacket& packet);
    int GetTariffId() const { return m_id; }
    uint32_t GetTariffColorRGB() const { return m_colour; }
    QColor GetTariffColor() const { return QColor::fromRgb(m_colour); }
    const QString& GetTafiffName() const { return m_name; }
    void Swap(TariffInfo& other);
    bool operator==(const TariffInfo& other) const { return m_id == other.m_id; }

private:
    int32_t m_id;
    uint32_t m_colour;
    uint16_t m_value;
    QString m_name;
};

class Levels
{
public:
    Levels();
    Levels(const Levels& other);
    Levels& operator=(const Levels& other);
    void Init();
    bool InitPacket(const CIdsPacket& packet);
    const TariffInfo& GetTariffInfo() const { return m_info; }
    const QPixmap* ServicePicture() const { return m_picture.get(); }
    // The path of the current tariff's picture, empty when not mapped.
    QString PicturePath() const { return m_paths.value(m_info.GetTariffId()); }
    QPixmap* GetLevelPicture() const;
    void FillPictureMap();
    void addPicture(int id, const QString& file);
    void Swap(Levels& other);
    bool operator==(const Levels& other) const { return m_info == other.m_info; }
    bool operator!=(const Levels& other) const { return !(*this == other); }

private:
    TariffInfo m_info;
    std::unique_ptr<QPixmap> m_picture;
    QMap<int, QString> m_paths;
};
} // namespace service

namespace dealOptions {
struct Data
{
    Data(int value = -1) : delay(value) {}
    void Init() { delay = -1; }
    int32_t delay;
};

class Packet
{
public:
    void GetData(Data& out) const { out = m_data; }
    int delay() const { return m_data.delay; }
    void InitPacket(const CIdsPacket& packet);
    void fill(const unsigned char* bytes, int count);

private:
    Data m_data;
};
} // namespace dealOptions
