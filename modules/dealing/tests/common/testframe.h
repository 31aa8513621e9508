// A frame of the main window as a test stands it up: the frame the dealing
// widget goes into and the client strip across its top, both widgets of this
// application, named by the record that asks the component for a widget.
#pragma once

#include "modkit/records/mainwindowrecords.h"

#include <QWidget>

#include <cstring>

namespace dealingtest {
class CTestFrame
{
public:
    explicit CTestFrame(int width = 800, int height = 400)
    {
        frame.resize(width, height);
        strip = new QWidget(&frame);
        strip->setGeometry(0, 0, width, 1);
    }
    CREATEWINDOWCOMPONENT Record()
    {
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(&frame);
        record.clientWindow = reinterpret_cast<intptr_t>(strip);
        return record;
    }

    QWidget frame;
    QWidget* strip = nullptr;
};
} // namespace dealingtest
