#include "modules/mainwindow/property/myformstartup.h"

#include "modules/mainwindow/property/editstartup.h"
#include "modules/mainwindow/startupparameters.h"

#include "modkit/module/module.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace {
QString text(const char* key, const char* english)
{
    CModule* module = GetModule();
    if (!module)
        return QString::fromLatin1(english);
    const QString translated = module->tr(key);
    return translated.isEmpty() || translated == QLatin1String(key) ? QString::fromLatin1(english) : translated;
}
} // namespace

CMyFormStartUp::CMyFormStartUp(CEditStartUp* owner, CStartUpParameters* data, QWidget* parent)
    : QWidget(parent), m_owner(owner), m_data(data)
{
    setObjectName("StartUpForm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_startWindow = new QCheckBox(text("M0225", "Show the start window"), this);
    m_startWindow->setObjectName("ShowStartWindow");
    m_suggest = new QCheckBox(text("M0226", "Suggest conversion at the middle price"), this);
    m_suggest->setObjectName("SuggestConvertion");
    layout->addWidget(m_startWindow);
    layout->addWidget(m_suggest);
    layout->addStretch(1);
    UpdateStartState();
    if (m_data)
        m_suggest->setChecked(m_data->suggestConvertMid());
}

CMyFormStartUp::~CMyFormStartUp()
{
    if (m_owner)
        m_owner->ReInicWidget();
}

void CMyFormStartUp::SaveData()
{
    if (!m_data)
        return;
    m_data->SetStateStartWindow(m_startWindow->isChecked(), false);
    m_data->SetSuggestConvertion(m_suggest->isChecked(), false);
}

void CMyFormStartUp::UpdateStartState()
{
    if (m_data)
        m_startWindow->setChecked(!m_data->startChoice().hidden);
}
