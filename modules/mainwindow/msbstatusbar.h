// The status-bar service: other modules put texts, pictures and progress
// bars into the main window's status bar by message. Until the main window
// exists it records what it is sent and shows it all when it is bound.
#pragma once

#include "modules/mainwindow/newstatusbar.h"

#include "modkit/module/module.h"
#include "modkit/records/mainwindowrecords.h"

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QStatusBar>

#include <memory>

class QLabel;
class QProgressBar;

// The service's copy of one text field: the record with its own copy of the
// picture bytes (the record's picture words describe that copy).
class CMSBTextInfo
{
public:
    CMSBTextInfo(const msb_text& record, int id);
    msb_text record;
    QByteArray pictureBytes;

    void setPicture(const msb_text& from);
    QPixmap getImage() const;
};

class CMSBProgressInfo
{
public:
    CMSBProgressInfo(const msb_progress& record, int id);
    msb_progress record;
};

class MSBStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit MSBStatusBar(QWidget* parent = nullptr);
    ~MSBStatusBar() override;

    // Registers the service under its interface name; the handle or null.
    void* createInterface(CModule* module);
    // Binds to the main window's status bar and shows what was recorded.
    void SetMSBStatusBar(CNewStatusBar* bar);
    CNewStatusBar* boundBar() const { return m_bar.data(); }

    int ReceiveMessageWrap(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

    int textCount() const { return m_texts.size(); }
    int progressCount() const { return m_progress.size(); }
    // The widgets in key order, as recorded.
    QList<QWidget*> orderedWidgets() const;

    // A picture from PNG bytes; empty (with a log line) when they do not decode.
    static QPixmap pictureFromBytes(const void* bytes, uint32_t size);

private:
    void addText(msb_text* record, bool replay);
    void changeText(msb_text* record);
    void deleteText(msb_text* record);
    void addProgress(msb_progress* record, bool replay);
    void changeProgress(msb_progress* record);
    void deleteProgress(msb_progress* record);
    void addMessage(const msb_message* record);
    void clearMessage();

    int getNumText(int id) const;
    int getNumProgress(int id) const;
    int getWidgetPosition(int orderKey) const;
    void insertIntoBar(QWidget* widget, int orderKey);
    void addTextWidget(int index, msb_text* record);
    void addProgressWidget(int index, msb_progress* record);
    void addWidgetInSB(QWidget* widget, int kind, int orderKey);
    void deleteWidgetInSB(QWidget* widget);

    struct WidgetOrder
    {
        QPointer<QWidget> widget;
        int kind; // 0 label, 1 progress bar
        int orderKey;
    };

    void* m_handle = nullptr;
    QPointer<CNewStatusBar> m_bar;
    QList<WidgetOrder> m_order;
    QList<std::shared_ptr<CMSBTextInfo>> m_texts;
    QList<QPointer<QLabel>> m_textLabels;
    int m_nextTextId = 0;
    QList<std::shared_ptr<CMSBProgressInfo>> m_progress;
    QList<QPointer<QProgressBar>> m_progressBars;
    int m_nextProgressId = 0;
};
