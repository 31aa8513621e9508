// The chart window's title, its printed page and its pictures.
#include "modules/chart/window/graphwidget.h"

#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/visitors.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/sign.h"
#include "modkit/gui/dialogprovider.h"
#include "modkit/gui/fxmessagebox.h"
#include "modkit/settings/safefile.h"
#include "modkit/ui/desktophelpers.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPointer>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>

#include <algorithm>
#include <cstring>

namespace {
// The edition's short company name, shared by every chart window of the process.
QString& titlePrefix()
{
    static QString prefix;
    return prefix;
}

bool isPriceView(int viewType)
{
    return viewType == 1 || viewType == 3 || viewType == 5 || viewType == 6 || viewType == 7;
}

// Instruments before indicators, sources without series last.
int titleRank(const CVIndicator* indicator)
{
    if (indicator->primitives().empty())
        return 2;
    return isPriceView(indicator->primitives().front()->viewType) ? 0 : 1;
}
} // namespace

QString CVGraphWidget::UpdateTitle()
{
    QString& prefix = titlePrefix();
    if (prefix.isEmpty() && m_module && m_module->SendCallback()) {
        void* record = nullptr;
        SendMessageCore(CORE_GET_NAME_COMPANY, &record, nullptr);
        if (const auto* company = static_cast<const csmNameCompany*>(record)) {
            int n = 0;
            while (n < 255 && company->productTitle[n])
                ++n;
            prefix = QString::fromUtf16(reinterpret_cast<const char16_t*>(company->productTitle), n);
            if (!prefix.isEmpty())
                m_bTitleChanged = true;
        }
    }
    // Per quote nothing changes: the title stands until a source or a name changes.
    if (!m_bTitleChanged)
        return m_title;
    m_bTitleChanged = false;

    QString title = prefix;
    if (m_indicators.empty()) {
        title += ", " + (m_module ? m_module->tr("G0019") : QStringLiteral("Chart window"));
    } else {
        std::vector<const CVIndicator*> ordered(m_indicators.begin(), m_indicators.end());
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const CVIndicator* a, const CVIndicator* b) { return titleRank(a) < titleRank(b); });
        for (const CVIndicator* indicator : ordered)
            title += ", " + indicator->GetTitle();
    }
    constexpr int kLongest = 254;
    if (title.size() > kLongest)
        title = title.left(kLongest - 3) + "...";
    if (title == m_title)
        return m_title;
    m_title = title;
    if (m_module && m_module->SendCallback()) {
        CORE_OBJECT_SYSTEM record{m_ownInterface, this};
        unsigned short buffer[255];
        std::memset(buffer, 0, sizeof(buffer));
        std::memcpy(buffer, m_title.utf16(), size_t(std::min(int(m_title.size()), 254)) * sizeof(unsigned short));
        m_module->SendToMainWindow(FX_WINDOWCOMPONENT_CHANGE_CAPTION, &record, buffer);
    }
    return m_title;
}

void CVGraphWidget::Print()
{
    try {
        note("Print");
        QPrinter printer(QPrinter::ScreenResolution);
        if (!DesktopLauncher::printerChooser()(printer, this))
            return;
        printer.setPageOrientation(QPageLayout::Landscape);
        printWhole(printer, this, [this](QPagedPaintDevice& device) {
            QPainter painter;
            if (!painter.begin(&device))
                return false;
            // 20 mm of margin in the device's dots, half of it on each side.
            const int margin = int(device.logicalDpiY() * 0.7874015748031495);
            const int half = margin / 2;
            const int pageWidth = device.width(), pageHeight = device.height();
            const QSize kept = size();
            resize(pageWidth - 2 * half, pageHeight - 2 * half);
            Draw(painter, true);
            resize(kept);
            painter.drawText(QPoint(0, pageHeight - 2 * half + half - 6), QStringLiteral("Printing by VORMI"));
            return painter.end();
        });
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::Print");
    }
}

void CVGraphWidget::OnSaveImgToFile()
{
    try {
        auto text = [this](const char* key) { return m_module ? m_module->tr(key) : QString::fromLatin1(key); };
        if (m_module)
            m_module->logText("CVGraphWidget::OnSaveImgToFile start");
        trace("repaint", __LINE__);
        const QPixmap picture = grab();
        const QString folder = m_module ? m_module->GetUserPath() : QString();
        // A name typed without a suffix is saved as ".PNG", a file the dialog
        // did not ask about: when that one is there, the dialog asks again,
        // on it, so that nothing is replaced without the dialog's question.
        QString start = folder;
        QString path;
        const QPointer<CVGraphWidget> alive(this);
        for (;;) {
            path = fx::Dialogs().getSaveFileName(this, text("G0176"), start,
                                                 QStringLiteral("Images (*.png *.bmp *.xpm)"));
            // Deleted during the dialog's loop: nothing of the window is touched.
            if (!alive)
                return;
            if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty() || !CheckFileNameForm(path))
                break;
            path += ".PNG";
            if (!QFileInfo::exists(path))
                break;
            start = path;
        }
        if (!path.isEmpty()) {
            if (!CheckFileNameForm(path)) {
                const QString warning = text("G0175") + "\n" + GetForbiddenFileNameSymbols();
                CFxMessageBox::warning(this, text("C0071Warn"), warning, QMessageBox::Ok, QMessageBox::NoButton);
                if (m_module)
                    m_module->logText(warning);
                return;
            }
            if (QFileInfo(path).suffix().isEmpty())
                path += ".PNG";
            const QByteArray format = QFileInfo(path).suffix().toUpper().toLocal8Bit();
            // The suffix names the format only when Qt can write it.
            const bool writable = QImageWriter::supportedImageFormats().contains(format.toLower());
            // The picture is made in memory and the file saved whole: a cut
            // write leaves neither a cut file under the name nor a replaced
            // file destroyed (the image writer writes in place and its last
            // part reaches the disk unchecked).
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            const bool made = writable && picture.save(&buffer, format.constData());
            if (!made || fx::SaveFile(path, bytes, fx::LinkRule::FollowToPlainFile).outcome != fx::SaveOutcome::Saved) {
                const QString failed = text("G0152");
                CFxMessageBox::warning(this, QStringLiteral("Error"), failed, QMessageBox::Ok, QMessageBox::NoButton);
                if (m_module)
                    m_module->logText(failed);
            }
        }
        if (m_module)
            m_module->logText("CVGraphWidget::OnSaveImgToFile finish");
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::OnSaveImgToFile");
    }
}

int CVGraphWidget::SaveStToImgFile(unsigned short* buffer, int capacity)
{
    note("SaveStToImgFile");
    CreateScrollBar();
    if (!m_pScrollBar)
        return 0;
    // What the export changes, put back whatever happens.
    const int page = m_pScrollBar->m_nScreenDataPoints, value = m_pScrollBar->value();
    const int minimum = m_pScrollBar->minimum(), maximum = m_pScrollBar->maximum();
    const CVGraphLayer* firstLayer = GetArea(0) ? GetArea(0)->LayerAt(0) : nullptr;
    const int firstSlot = firstLayer ? firstLayer->firstSlot : 0;
    std::vector<std::pair<CVPrimitive*, int>> pens;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            if (primitive->IsType2() && !CVSign::IsSt(primitive) && !CVSign::IsStDeal(primitive)) {
                pens.emplace_back(primitive, primitive->penStyle);
                primitive->penStyle = 0;
            }
    // The drawing tools leave the picture too.
    Visitors::SetLsPenStyle toolPens;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            toolPens.Visit(primitive);

    int result = 0;
    try {
        ChangeZoom(-m_timeScale.GetPosCount());
        trace("update", __LINE__);
        QPixmap picture(size());
        {
            QPainter painter(&picture);
            Draw(painter, true);
        }
        const QString name = GetRandFileName();
        int units = 0;
        while (buffer && units < capacity && buffer[units])
            ++units;
        const QString folder = buffer ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), units) : QString();
        const QString path = folder + "/" + name + ".png";
        // The caller learns where the picture is, or nothing is written at all;
        // without a folder there is nowhere to write (not the file system's root).
        if (!name.isEmpty() && !folder.isEmpty() && path.size() < capacity) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                if (picture.save(&file, "PNG") && file.flush()) {
                    file.close();
                    std::memcpy(buffer, path.utf16(), size_t(path.size()) * sizeof(unsigned short));
                    buffer[path.size()] = 0;
                    result = 1;
                } else {
                    file.close();
                    file.remove();
                }
            }
        }
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::SaveStToImgFile");
        result = 0;
    }

    m_pScrollBar->setRange(minimum, maximum);
    ApplyScrollValue(value);
    m_pScrollBar->m_nScreenDataPoints = page;
    m_pScrollBar->setPageStep(page);
    for (CVGraphArea* area : m_vAreas)
        for (CVGraphLayer* layer : area->layers())
            layer->firstSlot = firstSlot;
    for (const auto& [primitive, style] : pens)
        primitive->penStyle = style;
    for (CVIndicator* indicator : m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            toolPens.Restore(primitive);
    trace("update", __LINE__);
    update();
    return result;
}
