// The module's answers built on its edition data, separators and skin: the
// separator settings of "mainWindow.vsd", the skin announcement and the
// common skin colours and picture other modules ask for.
#include "modules/mainwindow/editiondata.h"
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"
#include "modules/mainwindow/skinterminaldata.h"

#include "modkit/module/log.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstring>
#include <memory>

QString CMainWindowModule::separatorSettingsPath() const
{
    // With an empty temp folder this would name a file in the root folder, which is why
    // ReadSeparatorConfig tests the folder separately.
    return getTempFolder() + "/mainWindow.vsd";
}

void CMainWindowModule::ReadSeparatorConfig()
{
    if (!SendCallback())
        return;
    const QString path = separatorSettingsPath();
    coreXmlFile file;
    // The zeros do two jobs: they end the path, which is copied without its terminator, and they
    // leave document null unless the core sets it. The length test below therefore keeps one unit
    // free: an array of 100 units takes at most 99 characters.
    std::memset(&file, 0, sizeof(file));
    // A path that does not fit the request is refused, never cut into
    // another file's name.
    if (getTempFolder().isEmpty() || path.size() >= int(sizeof(file.path) / sizeof(file.path[0]))) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Settings path does not fit: " + path);
        return;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
    SendCallback()(CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 0);
    if (!file.document)
        return;
    {
        int group = 0;
        int decimal = 0;
        // The defaults are the starting values and the fallbacks for each setting, so a file
        // without the SystemLocale node still gives the window usable separators.
        GetDefaultSeparators(group, decimal);
        // The inner block matters: root and locale work on file.document and must be destroyed
        // before the document is closed below.
        CXMLWorkData root(CoreHandle(), file.document, "MainWindow", SendCallback());
        std::unique_ptr<CXMLWorkData> locale(root.createNode("SystemLocale", 0));
        if (locale) {
            group = locale->readInteger("GroupSeparator", group);
            decimal = locale->readInteger("DecimalPoint", decimal);
        }
        if (CMainWindow* window = GetMainWindow())
            window->setSeparators(group, decimal);
    }
    SendCallback()(CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(file.document), 0);
}

void CMainWindowModule::InitSkinData()
{
    const QString path = services().startData().skinPath();
    // Cleared first, so a missing skin file leaves both empty instead of keeping the previous
    // skin's. The announcement is sent in either case, and after loading, so modules that ask for
    // colours in response get the new ones.
    m_skinPath.clear();
    m_skinName.clear();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        m_skinPath = path;
        m_skinName = QFileInfo(path).fileName();
        if (m_skin)
            m_skin->LoadSkin(m_skinPath, m_skinName);
    }
    if (!SendCallback())
        return;
    // Every module hears of the skin, this one included.
    mwiSkinDate skinDate;
    // Both records live on the stack, so a receiver can use them only while the broadcast call
    // lasts.
    std::memset(&skinDate, 0, sizeof(skinDate));
    coreBroadcastMessage record;
    std::memset(&record, 0, sizeof(record));
    record.sender = OwnInterface();
    record.message = MWI_CHANGE_NAME_SKIN;
    record.wparam = reinterpret_cast<FX_WPARAM>(&skinDate);
    record.lparam = 0;
    SendCallback()(CoreHandle(), CORE_BROADCAST_MESSAGE, reinterpret_cast<FX_WPARAM>(&record), 0);
}

int CMainWindowModule::GetSkinCommonData(mwiSkinCommonData* record) const
{
    if (!record)
        return 1;
    // Colours are filled in before the picture is tried, so an answer of 1 for a non-null record
    // concerns the picture alone. The caller must have set the element, size and buffer of
    // record->image beforehand.
    const mw::CSkinTerminalData& skin = m_skin ? *m_skin : mw::CSkinTerminalData::current();
    record->colors[0] = skin.colour(mw::CMN_BACKGROUND_COLOR).rgb();
    record->colors[1] = skin.colour(mw::CMN_FOREGROUND_COLOR).rgb();
    record->colors[2] = skin.colour(mw::TB_BACK_COLOR).rgb();
    record->colors[3] = skin.colour(mw::TB_FRONT_COLOR).rgb();
    return GetSkinCommonImgData(&record->image);
}

int CMainWindowModule::GetSkinCommonImgData(mwiSkinImgData* record) const
{
    if (!record)
        return 1;
    QImage picture;
    if (record->element == 0) {
        const mw::CSkinTerminalData& skin = m_skin ? *m_skin : mw::CSkinTerminalData::current();
        skin.getImageByType(picture, mw::SkinToolBarBack);
    }
    if (picture.isNull()) {
        record->size = 0;
        return 1;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const int32_t n = int32_t(bytes.size());
    // Callers can ask twice: first for the size, then for the bytes. For a PNG of 1500 bytes, size
    // 0 or a null buffer returns 0 with size 1500; a stated size of 1000 returns 1 with size 1500;
    // 2000 gets the bytes and 0, with size left at 2000.
    if (record->size == 0 || !record->buffer) {
        record->size = n;
        return 0;
    }
    // Never beyond the size the caller states.
    if (record->size < n) {
        record->size = n;
        return 1;
    }
    std::memcpy(record->buffer, bytes.constData(), size_t(n));
    return 0;
}
