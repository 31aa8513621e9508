// Chart templates: a window's look and the indicators built on one of its
// instruments kept in a ".tpl" file, and put on another instrument in one step.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

class CVGraphModule;
class CVGraphWidget;
class CVPrimitive;
class CXMLWorkData;

namespace Template {

// The templates folder: the main window's work folder + "/templates" in
// multi-user mode (the shared templates folder when it names none), else
// the installation's templates folder.
QString GetDirectory(const CVGraphModule* module);

// Writes the window's look and the instrument's tree; false when the file was not written.
bool Create(CVGraphWidget* window, const QString& path, CVPrimitive* instrument,
            const std::vector<CVPrimitive*>& unused = {});
// Applies the file to the window on the instrument. Throws XMLWorkData::Exception when it cannot be opened.
void Apply(CVGraphWidget* window, const QString& path, CVPrimitive* instrument);

// One open template document, closed (and written) when the object goes.
class XMLWorkData
{
public:
    class Exception : public std::exception
    {
    public:
        explicit Exception(const QString& text) : m_text(text.toLocal8Bit()) {}
        const char* what() const noexcept override { return m_text.constData(); }

    private:
        QByteArray m_text;
    };

    XMLWorkData(CVGraphModule* module, const QString& path, bool writeAtExit);
    ~XMLWorkData();
    XMLWorkData(const XMLWorkData&) = delete;
    XMLWorkData& operator=(const XMLWorkData&) = delete;

    void inicParameters(const char* name);
    void readParameters();
    void setWriteAtExit(bool on) { m_writeAtExit = on; }
    CXMLWorkData* node() const { return m_node.get(); }
    // The result of the close: false when the core could not write the file.
    bool Close();

private:
    CVGraphModule* m_module;
    std::unique_ptr<CXMLWorkData> m_node;
    void* m_document = nullptr;
    bool m_writeAtExit;
    bool m_closed = false;
};

} // namespace Template
