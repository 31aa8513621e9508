// Synchronous dispatch and broadcast of the message bus.
#include "core/app/core.h"

#include "core/app/corecontext.h"
#include "modkit/records/coremessages.h"

#include "core/config/customizevormi.h"
#include "core/undo/undosystem.h"

#include <QStyle>
#include <QStyleFactory>

#include <cstring>

// ---- dispatch ---------------------------------------------------------------

#ifdef FX_CHECK_THREADS
std::atomic<bool> CCore::s_threadRuleFatal{true};
#else
// Without FX_CHECK_THREADS a broken thread rule is logged and the call goes on; with it the
// process ends at the first one. The flag is atomic because WrongThread() reads it from whatever
// thread made the call.
std::atomic<bool> CCore::s_threadRuleFatal{false};
#endif

// Logs which module threw and on which message, then returns 1 as the result of the failed call.
// The name is cut at 255 bytes, so a name field without a terminator does not run the read past
// that length.
int CCore::ReportUnknownThrow(const CConnectedModule* module, int message)
{
    CoreTextLog().addMessage(
        QString("Unknown throw in <%1> message %2")
            .arg(QString::fromLocal8Bit(module->Info().name, int(strnlen(module->Info().name, 255))))
            .arg(message),
        0);
    return 1;
}

// Reports a call made off the GUI thread. The fatal setting logs every report and ends the
// process; otherwise one line is written for the life of the flag m_wrongThreadLogged and later
// breaks pass silently. It does not block the call: when it returns, the caller carries on.
void CCore::WrongThread(int message, const char* call)
{
    const QString text = QString("Thread rule broken: %1 of message %2 from a thread that is not the GUI thread "
                                 "(the core and every module are called on the GUI thread only)")
                             .arg(QString::fromLatin1(call))
                             .arg(message);
    // The log opens its file for every line, so a line from this thread is
    // written whole.
    if (s_threadRuleFatal.load(std::memory_order_relaxed)) {
        // Logged before qFatal(), which does not return, so the text is in the core's log as well
        // as in Qt's message output.
        CoreTextLog().addMessage(text, 0);
        qFatal("%s", qPrintable(text));
    }
    // exchange() sets the flag and hands back its old value in one step. The first caller gets
    // false and writes the line; a second one, even at the same moment, gets true and writes
    // nothing.
    if (!m_wrongThreadLogged.exchange(true))
        CoreTextLog().addMessage(text, 0);
}

// Once the core has stopped, the message is dropped without a report and the caller gets 0, the
// same value a handled message may give. Until then the call is reported and dispatched.
int CCore::FromModuleSlowPath(const char* call, void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (Stopped())
        return 0;
    return DispatchFromOtherThread(call, target, message, wparam, lparam);
}

// The message is not handed over to the GUI thread: after the report Dispatch() runs right here,
// on the calling thread, and its result goes straight back. With the fatal setting WrongThread()
// does not return, so the dispatch is not reached.
int CCore::DispatchFromOtherThread(const char* call, void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    WrongThread(message, call);
    return Dispatch(target, message, wparam, lparam);
}

// Calls the modules one after another, in the order of m_modules, and returns when the last has
// answered. Their results are dropped and the broadcast returns 0. The target passed is null,
// since the message is meant for the module and not for one of its objects. A call from another
// thread is reported and still delivered, unless the report is fatal.
int CCore::BroadcastMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (Q_UNLIKELY(!OnGuiThread()))
        WrongThread(message, "broadcast");
    // This walks the live list and not a copy, so the list has to stay as it is until the last
    // module has returned.
    for (CConnectedModule* module : m_modules) {
        if (FX_RECEIVE_MESSAGE receive = module->ReceiveEntry())
            CallModule(module, receive, nullptr, message, wparam, lparam);
    }
    return 0;
}

// Like BroadcastMessage(), but the record names its sender, which is left out so that a module
// does not get its own message back. A sender that matches no module leaves nobody out, and a null
// record delivers nothing and returns 0.
int CCore::BroadcastToModules(const coreBroadcastMessage* record)
{
    if (!record)
        return 0;
    for (CConnectedModule* module : m_modules) {
        if (module == record->sender)
            continue;
        // A module without a receive entry has nothing to call and is passed over.
        if (FX_RECEIVE_MESSAGE receive = module->ReceiveEntry())
            CallModule(module, receive, nullptr, record->message, record->wparam, record->lparam);
    }
    return 0;
}

// Takes the loading state from wparam in two ways, as a plain int32_t and as a coreStateLoading
// record, so the state must stay the record's first field. A null pointer returns 1 before
// anything changes or is sent.
int CCore::SystemIsLoading(FX_WPARAM wparam, FX_LPARAM lparam)
{
    const int32_t* state = reinterpret_cast<const int32_t*>(wparam);
    if (!state)
        return 1;
    // Only 1 counts as loading: a state of 0, 2 or -1 stores 0. The flag and the data items are
    // brought up to date before the broadcast, so a module that asks the core from its handler
    // meets the new state.
    m_workspaceLoading = (*state == 1) ? 1 : 0;
    m_dataItems.SystemIsLoading(reinterpret_cast<const coreStateLoading*>(wparam));
    BroadcastMessage(CORE_SYSTEM_IS_LOADING, wparam, lparam);
    return 0;
}

// Answers the messages meant for the core itself. The message number alone decides what type
// wparam and lparam are cast to, with no check, so the sender and the case here must agree on the
// record. Some cases pass on the result of the method they call; others return 0 whatever happened
// and give their answer through the caller's record.
int CCore::HandleMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    switch (message) {
    case CORE_REGISTER_INTERFACE:
        RegisterInterface(reinterpret_cast<coreNameInterface*>(wparam));
        return 0;
    case CORE_GET_INTERFACE:
        return GetInterfaces(reinterpret_cast<coreNameInterface*>(wparam));
    case CORE_GET_COUNT_INTERFACE:
        // The name record is in wparam and the count goes out through lparam, whereas
        // CORE_GET_COUNT_MODULE writes its count through wparam. A null count pointer skips the
        // query and still returns 0.
        if (int32_t* count = reinterpret_cast<int32_t*>(lparam))
            *count = GetInterfaceCount(reinterpret_cast<const coreNameInterface*>(wparam));
        return 0;
    case CORE_GET_LIST_MODULE:
        GetModuleList(reinterpret_cast<coreModuleList*>(wparam));
        return 0;
    case CORE_GET_NAME_INTERFACE:
        return GetInterfaceName(reinterpret_cast<void*>(wparam), reinterpret_cast<coreNameInterface*>(lparam));
    case CORE_GET_COUNT_MODULE:
        if (int32_t* count = reinterpret_cast<int32_t*>(wparam))
            *count = GetModuleCount();
        return 0;
    case CORE_SEND_TO_INTERFACES:
        SendToAllInterfaces(reinterpret_cast<const coreBroadcastMessage*>(wparam));
        return 0;

    case CORE_SUBSCRIBE_EVENT:
        SubscribeEvent(reinterpret_cast<coreSubscribeEvent*>(wparam));
        return 0;
    case CORE_UNSUBSCRIBE_EVENT:
        UnsubscribeEvent(reinterpret_cast<void*>(wparam), reinterpret_cast<const coreUnsubscribeEvent*>(lparam));
        return 0;
    case CORE_CREATE_EVENT:
        CreateEvent(reinterpret_cast<coreCreateEvent*>(wparam));
        return 0;
    case CORE_EMIT_EVENT:
        EmitEvent(reinterpret_cast<void*>(wparam), reinterpret_cast<FXEvent*>(lparam));
        return 0;

    case CORE_SYSTEM_IS_LOADING:
        return SystemIsLoading(wparam, lparam);
    // Passed on only while a main window handle is set, and with both parameters as zero, so
    // modules do not see what the sender put there.
    case CORE_MAINWINDOW_ISCLOSE:
        if (m_mainWindowHandle)
            BroadcastMessage(CORE_MAINWINDOW_ISCLOSE, 0, 0);
        return 0;
    case CORE_BROADCAST_MESSAGE:
        return BroadcastToModules(reinterpret_cast<const coreBroadcastMessage*>(wparam));
    // Goes to the modules with the sender's own parameters. Unlike CORE_BROADCAST_MESSAGE it names
    // no sender, so the module that sent it receives it too.
    case CORE_CHANGE_GLOBAL_PARAMETERS:
        BroadcastMessage(CORE_CHANGE_GLOBAL_PARAMETERS, wparam, lparam);
        return 0;

    case CORE_INSERT_TRANSLATE:
        return InsertTranslateRecord(reinterpret_cast<const coreInsertTranslate*>(wparam));
    case CORE_READ_FILE:
        return ReadTranslationFile(reinterpret_cast<const char*>(wparam));
    case CORE_GET_COUNT_LANGUAGE:
        return GetLanguageCount(reinterpret_cast<coreLanguageList*>(wparam));
    case CORE_GET_LIST_LANGUAGE:
        return GetLanguageList(reinterpret_cast<coreLanguageList*>(wparam));
    case CORE_SET_LANGUAGE:
        return SetLanguage(reinterpret_cast<const char*>(wparam), lparam);
    case CORE_GET_DATETIME_FUNCTIONS:
        return GetDateTimeFunctions(reinterpret_cast<coreDateTimeFunctions*>(wparam));
    case CORE_RELOAD_USER_DIRS:
        return ReadUserDirs();
    case CORE_COMPARE_USER_DIRS:
        return CompareUserDirs(reinterpret_cast<coreUserDirs*>(wparam), reinterpret_cast<coreUserDirs*>(lparam));

    case CORE_GET_FOLDER_PATH:
        return GetPathByFolderType(reinterpret_cast<coreFolderPath*>(wparam));
    case CORE_GET_BUILD_NUMBER:
        if (int32_t* build = reinterpret_cast<int32_t*>(wparam))
            *build = 200;
        return 0;
    case CORE_GET_RUN_MODE:
        // Here a null record is an error and returns 1, while the build number above returns 0 for
        // a null pointer.
        if (coreRunMode* mode = reinterpret_cast<coreRunMode*>(wparam)) {
            mode->mode = m_branchMode ? 1 : 0;
            return 0;
        }
        return 1;
    case CORE_CREATE_STYLE: {
        // wparam is the address of the caller's style pointer. The factory makes a new object,
        // which the caller then owns; if it knows no such style it gives null, which is stored in
        // the slot and reported as 1.
        QStyle** slot = reinterpret_cast<QStyle**>(wparam);
        if (!slot)
            return 1;
        *slot = QStyleFactory::create("Windows");
        return *slot ? 0 : 1;
    }

    case CORE_OUT_SYS_LOG: {
        const coreSysLogText* record = reinterpret_cast<const coreSysLogText*>(wparam);
        // The log cases need m_logger and return 1 without it, so a message that comes while there
        // is no logger fails instead of reaching a null pointer.
        if (!record || !m_logger)
            return 1;
        return m_logger->Write(QString::fromLatin1(record->text), QString::fromLatin1(record->source), 1, 3);
    }
    case CORE_LOG_WRITE:
        return m_logger ? m_logger->WriteRecord(reinterpret_cast<const coreLogRecord*>(wparam)) : 1;
    case CORE_LOG_GET_COLUMNS:
        return m_logger ? m_logger->GetColumns(reinterpret_cast<coreLogColumns*>(wparam)) : 1;
    case CORE_SHOW_LOG_PAGE:
        return m_logger ? m_logger->GetSettingsPage(reinterpret_cast<PROPERTY_PAGE*>(wparam)) : 1;
    case CORE_LOG_SET_PARAMETERS:
        return m_logger ? m_logger->LoadSettings(reinterpret_cast<PROPERTY_PAGE*>(wparam)) : 1;
    case CORE_LOG_SEND:
        return m_logger ? m_logger->RequestSend() : 1;
    case PROPERTY_CHANGE_DATA:
        return m_logger ? m_logger->ApplySettings(reinterpret_cast<PROPERTY_CHANGE*>(wparam)) : 1;
    case CORE_GET_LOG_FUNCTION:
        // Hands out the address of the log callback, so the caller can write lines by a direct
        // call instead of a message for each.
        if (FX_LOG_FUNCTION* slot = reinterpret_cast<FX_LOG_FUNCTION*>(wparam))
            *slot = &CoreLogWriteCallback;
        return 0;

    // The outcome is written to the int32_t at wparam: TerminalHost::switchToGameMode() presets it
    // to 1 and takes 0 as success, without looking at the returned value.
    case CORE_INIT_GAME_MODE:
        return InitGameMode(reinterpret_cast<int32_t*>(wparam));
    case CORE_SWITCH_GAME_OFF:
        return SwitchGameOff();
    case CORE_INIT_COMPETITION_MODE:
        return InitCompetitionMode(reinterpret_cast<TransportConfig*>(wparam));
    case CORE_SWITCH_COMPETITION_OFF:
        return SwitchCompetitionOff();
    case CORE_OPEN_XML:
        // lparam is a plain flag here, not a pointer: 0 passes false, any other value true.
        return OpenXmlDocument(reinterpret_cast<coreXmlFile*>(wparam), lparam != 0);
    case CORE_CLOSE_XML:
        return CloseXmlDocument(reinterpret_cast<void*>(wparam));
    case CORE_CLEAR_NODE:
        // In the node messages wparam points to the node record; where a second record is needed,
        // for the items, sizes or count, it comes in lparam.
        return XmlClearNode(reinterpret_cast<const coreSzNode*>(wparam));
    case CORE_CREATE_NODE:
        return XmlCreateNode(reinterpret_cast<coreSzCreateNode*>(wparam));
    case CORE_READ_PARAMETERS:
        return XmlReadParameters(reinterpret_cast<const coreSzNode*>(wparam),
                                 reinterpret_cast<coreSzItemList*>(lparam));
    case CORE_WRITE_PARAMETERS:
        return XmlWriteParameters(reinterpret_cast<const coreSzNode*>(wparam),
                                  reinterpret_cast<const coreSzItemList*>(lparam));
    case CORE_GET_PARAMETER_SIZES:
        return XmlGetValueSizes(reinterpret_cast<const coreSzNode*>(wparam),
                                reinterpret_cast<coreSzValueSizes*>(lparam));
    case CORE_GET_COUNT_PARAMETERS:
        return XmlGetParameterCount(reinterpret_cast<const coreSzNode*>(wparam), reinterpret_cast<int32_t*>(lparam));
    case CORE_XML_FROM_BYTES:
        return XmlDocumentFromText(reinterpret_cast<coreXmlText*>(wparam));
    case CORE_GET_TEXT_SIZE:
        return XmlDocumentTextSize(reinterpret_cast<coreXmlText*>(wparam));
    case CORE_TAKE_XML_TEXT:
        return XmlDocumentTakeText(reinterpret_cast<coreXmlText*>(wparam));

    // The undo cases return 0 whatever the undo system did, so a sender has to read the outcome
    // from its record. They use m_undo without a null test, unlike the logger cases, so it must
    // exist before the first of them arrives.
    case CORE_CREATE_UNDO:
        m_undo->CreateStep(reinterpret_cast<coreCreateUndo*>(wparam), int(lparam));
        return 0;
    case CORE_WRITE_UNDO:
        m_undo->StoreStep(reinterpret_cast<void*>(wparam));
        return 0;
    case CORE_DROP_UNDO_STEP:
        m_undo->DropStep(reinterpret_cast<void*>(wparam));
        return 0;
    case CORE_UNDO_ITEM:
        m_undo->Rebind(reinterpret_cast<const coreUndoRebind*>(wparam));
        return 0;
    case CORE_GET_LAST_UNDO_STEP:
        m_undo->LastStep(reinterpret_cast<coreUndoStepInfo*>(wparam));
        return 0;
    case CORE_GET_UNDO_STEP_COUNT:
        if (int32_t* count = reinterpret_cast<int32_t*>(wparam))
            *count = m_undo->Count();
        return 0;
    case CORE_GET_NAME_UNDO:
        m_undo->List(reinterpret_cast<coreUndoStepList*>(wparam));
        return 0;
    case CORE_DO_UNDO:
        m_undo->DoUndo();
        return 0;
    case CORE_CLEAR_UNDO:
        m_undo->Clear();
        return 0;
    case CORE_DEL_UNDO:
        // Passes the owner object on, whereas CORE_CLEAR_UNDO takes no parameter.
        m_undo->DropOwner(reinterpret_cast<const CORE_OBJECT_SYSTEM*>(wparam));
        return 0;

    case MM_PRESS_MENU_ITEM:
        return ShowConfigurationsDialog();

    // These share one handler, which gets the message number to tell them apart; lparam is not
    // passed on.
    case CORE_GET_NAME_COMPANY:
    case CORE_GET_CUSTOM_ICON:
    case CORE_GET_ACCOUNT_DATA:
    case CORE_GET_SITE_DATA:
    case CORE_GET_CUSTOMIZE_TYPE:
    case CORE_GET_GM_DEALING_PARAM:
        return m_customize->GetRecord(message, wparam);
    case CORE_SHOW_HELP:
        // The text is made of 16-bit units, not of char as for CORE_READ_FILE and
        // CORE_SET_LANGUAGE.
        return ShowHelp(reinterpret_cast<const unsigned short*>(wparam));
    case CORE_GET_USER_FOLDER:
    case CORE_GET_COUNT_CONFIG:
    case CORE_GET_CONFIG_LIST:
    case CORE_GET_CONFIG:
    case CORE_GET_LIST_CONFIG:
    case CORE_IMPORT_CONFIG_FILE:
    case CORE_ADD_CONFIG_MODULE:
    case CORE_GET_CONFIG_PATH:
        return HandleConfigMessage(message, wparam);

    // The data item messages go on whole, with both parameters. A new one must be listed here as
    // well as handled there: left out, it would fall to the default and return 0 with no work
    // done.
    case CORE_CREATE_DPA:
    case CORE_UPDATE_DPA:
    case CORE_STOP_WORK:
    case CORE_START_WORK:
    case CORE_SUBSCRIBE_DPA:
    case CORE_UNSUBSCRIBE_DPA:
    case CORE_CALC_DPA:
    case CORE_GET_DPA_SYSTEM_NUMBER:
    case CORE_GET_OUT_DPA_DATA:
    case CORE_GET_COUNT_OUT_DPA:
    case CORE_GET_COUNT_SOURCE_DPA:
    case CORE_ADD_SOURCE_DPA:
    case CORE_GET_INTERFACE_BY_DPA:
    case CORE_CHANGE_LIMIT_DATE:
    case CORE_GET_COUNT_LINKS:
    case CORE_GET_LIST_LINKS:
    case CORE_GET_NUMBER_DPA:
    case CORE_GET_NAME_DPA:
    case CORE_UPDATE_HIST_DATA:
    case CORE_GET_OUT_DPA_LINE:
    case CORE_GET_HORIZONT_LINES:
    case CORE_CHANGE_CONNECT:
    case CORE_CREATE_UNDO_READ:
    case CORE_REBUILD_DPA:
    case CORE_GET_HIST_DATA:
    case CORE_GET_COUNT_DPA:
    case CORE_GET_LIST_DPA:
    case CORE_CHANGE_DPA:
    case CORE_SHOW_PROPERTY:
    case CORE_GET_FULL_PATH_DPA:
    case CORE_GET_INTERFACE_NAME_DPA:
    case CORE_GET_NAME_INSTRUMENT_DPA:
    case CORE_COPY_DPA:
    case CORE_GET_SOURCE_INSTRUMENT_DPA:
    case CORE_ST_COPY_OBJECT:
    case CORE_ST_PASTE_OBJECT:
    case CORE_RENAME_DPA:
    case CORE_CHANGE_VIEW_TYPE:
    case CORE_CHANGE_LEN_DPA:
    case CORE_GET_EX_NAME_DPA:
    case CORE_RELEASE_DPA:
    case CORE_GET_DPA_BY_SYSTEM_NUMBER:
    case CORE_SHOW_USER_DLG:
    case CORE_CHANGE_LIMIT_DATE_END:
    case CORE_CHANGE_OWNER_TIMEFRAME:
    case CORE_GET_ROOT_DPA:
    case CORE_CHANGE_SHOW_CANDLE_COUNT:
    case CORE_CREATE_DPA_ITEM:
    case CORE_GET_NUMBER_OWNER_LINE:
    case CORE_REINIT_CONNECTION:
    case CORE_GET_MENU_NAME_DPA:
    case CORE_LOAD_REQUEST:
    case CORE_SAVE_REQUEST:
    case CORE_SET_DPA_DATA:
    case CORE_SET_DPA_NAME:
    case CORE_GET_DPA_DATA:
    case CORE_ADD_LS:
    case CORE_GET_COUNT_LS:
    case CORE_GET_LIST_LS:
    case CORE_DEL_LS:
    case CORE_DEL_SAFE_LS:
    case CORE_UPDATE_LS:
    case CORE_SET_NAME_DPA:
        return m_dataItems.HandleMessage(message, wparam, lparam);
    default:
        // An unknown message gives the same 0 as many handled ones, so the returned value does not
        // tell a sender whether the core knew the message.
        return 0;
    }
}
