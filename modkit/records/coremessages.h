// Message numbers of the core bus. One name per number; every module and the
// core include this header, so a number is never spelled twice.
//
// Each message has one line: what wparam (w) and lparam (l) carry, who owns
// them and what the result means. Unless a line says otherwise a record is
// the sender's and is valid for the call only, and the result is 0. "Array"
// is a data-point-array handle given out by CORE_CREATE_DPA (the core owns
// it); an array's "owner" is the provider object behind it; "object" is the
// module-side object a receiver registered, which the core passes as w when
// it calls an owner or a subscriber. Sent to the core, a message it does not
// know, a null record or an array it does not hold changes nothing and gets
// the result the line gives for it (0 when none is given). "Core sends" marks
// what the core sends itself; the core ignores those results unless the line
// says what it reads back.
#pragma once

enum FxCoreMessage : int {
    // w: coreNameInterface* (type, owner, name; word = the sender's module identity, pointer = its object); out:
    // pointer = the new interface handle (the core's, valid while the core runs), word = 0; pointer = null when
    // the owner or name is empty or taken within the type; an unknown identity changes nothing.
    CORE_REGISTER_INTERFACE = 3000,
    // w: coreNameInterface* query (empty texts match anything; word = capacity, pointer = the sender's array of
    // handles). Result: the number of handles written (also in word); 1 for a null record, an unknown type, no
    // array or no capacity.
    CORE_GET_INTERFACE = 3001,
    // w: coreNameInterface* query as for CORE_GET_INTERFACE; l: int32_t* that receives the number of matches.
    CORE_GET_COUNT_INTERFACE = 3002,
    // w: coreModuleList* (the sender's array and capacity): the core's own MODULE_INFO, then each loaded module's.
    CORE_GET_LIST_MODULE = 3003,
    // Core sends to every module, after CORE_CREATE_INTERFACE: w = argc, l = argv (the core's); modules start.
    CORE_START_MODULE = 3004,
    // Core sends to every module at the end, w = l = 0: the last message a module receives; modules stop.
    CORE_STOP_MODULE = 3005,
    // Core sends to the main window: w: coreCreateMainWindow* (the core's; result preset 0), l = 0; the window is
    // built, and a non-zero result word ends the program in order.
    CORE_CREATE_MAINWINDOW = 3006,
    // Core sends to every module first: w = argc, l = argv (the core's); modules register interfaces and events.
    CORE_CREATE_INTERFACE = 3007,
    // w: coreDemandsIndicator* (provider handle, instrument, arguments, node); out: dpa = a new or shared array,
    // null on failure. Result 1 for a null record.
    CORE_CREATE_DPA = 3008,
    // Provider to core: w: array, l: coreUpdateDpa* (the provider's). Each subscriber then receives it with
    // w: coreCoreUpdateDpaData* (the core's), l = 0, and the arrays built on this one are recalculated and updated.
    CORE_UPDATE_DPA = 3009,
    // w: array: it stopped updating. Each subscriber then receives it with w: its object, l: the array; dependants
    // are told in turn.
    CORE_STOP_WORK = 3010,
    // w: array: it (re)started. Subscribers and dependants are told as for CORE_STOP_WORK.
    CORE_START_WORK = 3011,
    // w: interface handle; l: coreNameInterface* that receives type, owner and name. Result 1 when not found.
    CORE_GET_NAME_INTERFACE = 3012,
    // w: array; l: CORE_OBJECT_SYSTEM* of the subscriber (copied): it receives the array's updates from now on.
    CORE_SUBSCRIBE_DPA = 3013,
    // w: array; l: CORE_OBJECT_SYSTEM* of the subscriber: removed; arrays left without owner or subscriber go.
    CORE_UNSUBSCRIBE_DPA = 3014,
    // w: array; l: update kind: the array and those built on it are recalculated; their drawing tools hear of it.
    CORE_CALC_DPA = 3015,
    // w: coreInsertTranslate* (context, key, 8-bit text): added to the core's translator.
    CORE_INSERT_TRANSLATE = 3019,
    // w: array; l: coreSzNode* of a workspace node: the owner loads its state (core sends w: its object, l: the
    // node), the drawing tools saved there are made again and each loads its own (w: the tool, l: its node).
    // Result -1 for an unknown array.
    CORE_LOAD_REQUEST = 3020,
    // w: array; l: coreSzNode*: the owner, then each drawing tool bound to the array, saves its state into the node
    // (core sends w: the object or tool, l: the node for it). Result -1 for an unknown array.
    CORE_SAVE_REQUEST = 3021,
    // w: array; l: int32_t* that receives the array's system number, -1 for an unknown array.
    CORE_GET_DPA_SYSTEM_NUMBER = 3022,
    // w: const char* path of a language file (8-bit): its texts join the translator; a missing file is skipped.
    CORE_READ_FILE = 3023,
    // Core sends to a provider handle: w: coreCreateIndicator* (the core's); the provider writes its object (null
    // refuses), its calculation entry and mark, and may rewrite the period.
    CORE_CREATE_INDICATOR = 3040,
    // Core sends to a provider handle: w: int32_t* preset 0; 1 or 2 means one shared source array per
    // instrument with views built on it.
    CORE_GET_DPA_MODE = 3041,
    // w: array; l: coreListCreateData* (the sender's line array and count): the array's output lines. Core sends
    // it to a new array's owner (w: its object) to collect those lines.
    CORE_GET_OUT_DPA_DATA = 3042,
    // w: array; l: int32_t* that receives the number of output lines (0 for an unknown array). Core sends it to a
    // new array's owner (w: its object) to ask.
    CORE_GET_COUNT_OUT_DPA = 3043,
    // w: array; l: int32_t* that receives the number of source arrays the array needs. Core sends it to a new
    // array's owner (w: its object) to ask.
    CORE_GET_COUNT_SOURCE_DPA = 3045,
    // w: array; l: coreListCreateData* of source lines: added as inputs, then passed to the owner (w: its object).
    CORE_ADD_SOURCE_DPA = 3046,
    // Core sends to an array's provider: w: its object, l: int32_t* that receives a show type.
    CORE_GET_TYPE_SHOW = 3047,
    // w: array; l: void** that receives the interface handle of the array's owner (null without one). Result 1 for
    // an unknown array.
    CORE_GET_INTERFACE_BY_DPA = 3048,
    // w: array: time limits are merged again down its chain; core sends it to owners with w: their object, l:
    // coreLimitTimeForData* (the core's).
    CORE_CHANGE_LIMIT_DATE = 3049,
    // Core sends to a provider handle: w: the provider's object, l = 0: its array is gone, destroy the object.
    CORE_DELETE_INDICATOR = 3050,
    // w: array; l: the sender's record, passed to the owner (w: its object). Result 1 for an unknown array.
    CORE_GET_COUNT_LINKS = 3051,
    // w: array; l: the sender's record, passed to the owner (w: its object). Result 1 for an unknown array.
    CORE_GET_LIST_LINKS = 3052,
    // w: fxDataPointArray* (an output line); l: int32_t* that receives its position among its array's outputs,
    // counted from 1, or -1.
    CORE_GET_NUMBER_DPA = 3053,
    // w: array; l: coreNameDpa* that receives owner identity, owner's interface names, instrument and number.
    CORE_GET_NAME_DPA = 3055,
    // w: array; l: coreDataRequest* for history, passed to the owner (w: its object).
    CORE_UPDATE_HIST_DATA = 3056,
    // w: array; l: coreOutDpaLine* (position counted from 1 in): the line out, or null and position 0.
    CORE_GET_OUT_DPA_LINE = 3057,
    // w: array; l: the sender's record, passed to the owner (w: its object).
    CORE_GET_HORIZONT_LINES = 3058,
    // w: array; l: coreStateConnect*: the subscribers of the array and of its dependants receive it (w: their
    // object, l: the record with dpa = the array being reported). Result -1 for an unknown array.
    CORE_CHANGE_CONNECT = 3059,
    // Core sends to an owner: w: its object, l: coreLimitTimeForData* (the core's) that receives its time limits.
    CORE_GET_LIMIT_DATE = 3060,
    // Core sends to a provider: w: the array's owner, l: seconds by which its start limit moves into the past.
    CORE_CHANGE_LIMIT_START_DATA = 3061,
    // w: coreStateLoading* (state 1: a workspace starts loading, 0: done); l passed on. The core notes the state
    // and sends the same w and l to every module, the sender included. Result 1 for a null w.
    CORE_SYSTEM_IS_LOADING = 3062,
    // w: array; l: coreSzNode*: the chain of arrays the array is built on is saved into the node. Result 1 when
    // it cannot be saved, -1 for an unknown array.
    CORE_SET_DPA_DATA = 3063,
    // w: array; l: coreDpaChainText* (the sender's buffer): the chain's text is appended. Result -1 for an unknown
    // array or a null l.
    CORE_SET_DPA_NAME = 3064,
    // Core sends to an owner: w: its object, l = 0: its array is registered.
    CORE_DPA_CREATED = 3065,
    // Core sends to every module, w = l = 0: the main window stands; modules build menus and panels, start work.
    CORE_MAINWINDOW_ISLOADING = 3066,
    // w: array; l: coreGetDpaData* (node in, the sender's line array out): a chain saved with CORE_SET_DPA_DATA is
    // made again. Result -1 for an unknown array or a null l.
    CORE_GET_DPA_DATA = 3067,
    // w: array; l: coreLsBinding* (line, tool identity): the drawing tool is bound to the output line.
    CORE_ADD_LS = 3068,
    // w: array; l: coreLsListForDpa* (line in, null for the first output): the number of tools bound to it out.
    CORE_GET_COUNT_LS = 3069,
    // w: array; l: coreLsListForDpa* (line, capacity, the sender's identity array): the tools bound, count out.
    CORE_GET_LIST_LS = 3070,
    // w: array; l: the tool object: unbound, and the tool receives LS_DELETE_OBJECT.
    CORE_DEL_LS = 3071,
    // w: array; l: the tool object: unbound without being destroyed.
    CORE_DEL_SAFE_LS = 3072,
    // w: array; l: the tool's record: passed to each subscriber of the array (w: its object, l: the record).
    CORE_UPDATE_LS = 3073,
    // w: array; l: namePeriod*: the array takes the period (restored from an undo step or renamed).
    CORE_CREATE_UNDO_READ = 3074,
    // w: int32_t* that receives the number of loaded modules plus one (the core).
    CORE_GET_COUNT_MODULE = 3075,
    // w: array; l: coreRebuildDpa*: the array is rebuilt; each subscriber receives it (w: its object, l: the
    // record, firstReceiver 1 for the first only).
    CORE_REBUILD_DPA = 3076,
    // w: coreListObjectSystem* of identities; l: coreDataRequest*: history is asked for their watched sources.
    CORE_GET_HIST_DATA = 3077,
    // w: coreListObjectSystem* of identities; l: int32_t* that receives the number of their watched sources.
    CORE_GET_COUNT_DPA = 3078,
    // w: coreListObjectSystem* of identities; l: coreListDpa* (capacity, the sender's arrays): instruments and
    // arrays of their watched sources.
    CORE_GET_LIST_DPA = 3079,
    // w, l not read: when a main window exists the core sends it to every module with w = l = 0; modules stop
    // work before the main window closes.
    CORE_MAINWINDOW_ISCLOSE = 3081,
    // w: coreBroadcastMessage*: its message, w and l go to every loaded module (object null) except the module
    // whose identity is the record's sender.
    CORE_BROADCAST_MESSAGE = 3083,
    // w: array; l: update kind: its drawing tools hear of it and the arrays built on it are recalculated.
    CORE_CHANGE_DPA = 3084,
    // w: char[1024] that receives the per-user folder as 8-bit text. Result 1 for a null w.
    CORE_GET_USER_FOLDER = 3085,
    // w: int32_t* that receives the number of module configurations.
    CORE_GET_COUNT_CONFIG = 3086,
    // w: coreConfigListRequest* (the sender's array and count): the configurations, the active one flagged; count
    // out. Result 1 for a null record or array or a count below 1.
    CORE_GET_CONFIG_LIST = 3087,
    // w: coreConfigModulesRequest* (position, the sender's array and count): the module entries of that
    // configuration; count out.
    CORE_GET_CONFIG = 3088,
    // w: coreConfigModule* (file name in): configuration = the position of the first configuration listing the
    // module, or -1. Result: that position, 0 when none.
    CORE_GET_LIST_CONFIG = 3089,
    // w: const char* path (8-bit) of a configuration file: copied into the user's settings folder and listed,
    // merged into a configuration of the same name. Result 1 for a null w or a failed import.
    CORE_IMPORT_CONFIG_FILE = 3090,
    // w: coreAddConfigModule*: the module entry is added to (or refreshed in) the named configuration and
    // refreshed in every other configuration that lists it. Result 1 for a null w or a failure.
    CORE_ADD_CONFIG_MODULE = 3091,
    // w: array; l: the sender's record, passed to the owner (w: its object): show the array's property page.
    CORE_SHOW_PROPERTY = 3092,
    // w: array; l: coreDpaPath* (capacity in count, the sender's list): the arrays it depends on, depth first;
    // count out. Result always -1.
    CORE_GET_FULL_PATH_DPA = 3093,
    // w: array; l: coreNameInterface* (capacity in word, the sender's handle array): the owner's names and handle.
    // Result 0 when the handle was written, else 1.
    CORE_GET_INTERFACE_NAME_DPA = 3094,
    // w: array; l: coreNameInstrument* that receives the array's instrument. Result 1 for an unknown array or null l.
    CORE_GET_NAME_INSTRUMENT_DPA = 3095,
    // w: coreCopyDpa* (two arrays of one owner): the owner receives it with w: coreCopyDpa* of its two objects,
    // second first.
    CORE_COPY_DPA = 3107,
    // w: coreSubscribeEvent* (name, handle, object, mask: the kind bits required, -1 for any): subscribed; id out,
    // the event is made when needed and lives as long as the core.
    CORE_SUBSCRIBE_EVENT = 3110,
    // w: event id; l: coreUnsubscribeEvent* (handle, object): that subscriber is removed.
    CORE_UNSUBSCRIBE_EVENT = 3111,
    // w: coreCreateEvent* (name): id out, of the event found or made.
    CORE_CREATE_EVENT = 3112,
    // w: event id; l: FXEvent* (the sender's, payload included): CORE_RECIVE_EVENT to each subscriber whose mask
    // takes the kind; nothing once the modules are stopped.
    CORE_EMIT_EVENT = 3113,
    // Core sends to a subscriber's handle: w: FXEvent* (the emitter's, valid for the call; receiver and
    // receiverObject set), l = 0.
    CORE_RECIVE_EVENT = 3114,
    // w: coreChangeGlobalParameters*; l passed on: the core sends the same w and l to every module, the sender
    // included. The core sends it itself with w: {1, missing}, l = 0 when the language changed.
    CORE_CHANGE_GLOBAL_PARAMETERS = 3115,
    // w: coreLanguageList* whose count receives the number of interface languages. Result 1 for a null w.
    CORE_GET_COUNT_LANGUAGE = 3116,
    // w: coreLanguageList* (count, the sender's array of coreLanguageItem): the languages, current one flagged.
    // Result 1 for a null w.
    CORE_GET_LIST_LANGUAGE = 3117,
    // w: const char* language name (Latin-1); l: 1 loads its files and tells every module, else the choice is only
    // remembered (localize.cfg); an unknown language changes nothing. Result 1 for a null w.
    CORE_SET_LANGUAGE = 3118,
    // w: array; l: namePeriod* that receives the period of the source chain the array is built on.
    CORE_GET_SOURCE_INSTRUMENT_DPA = 3119,
    // w: coreCopyObject* (array first): passed to the array's owner with the array replaced by its object. Result 1
    // for a null w or an unknown array.
    CORE_ST_COPY_OBJECT = 3120,
    // As CORE_ST_COPY_OBJECT, to paste chart objects.
    CORE_ST_PASTE_OBJECT = 3121,
    // w: void** that receives the edition's csmNameCompany (the core's, valid while the core runs), null until the
    // edition data is read. Result 1 for a null w.
    CORE_GET_NAME_COMPANY = 3125,
    // w: void** that receives the edition's csmCustomIcons, as for CORE_GET_NAME_COMPANY.
    CORE_GET_CUSTOM_ICON = 3126,
    // w: const unsigned short* page name (UTF-16; null for the index): the help page opens in the web browser; an
    // unknown page or one outside the help folder opens the index.
    CORE_SHOW_HELP = 3127,
    // w: coreFolderPath* (an FX_FOLDERS code in): the absolute path out, cut to 1023 units. Result 1 for a null w.
    CORE_GET_FOLDER_PATH = 3128,
    // w: coreSysLogText*: a line for the system log. Result: the logger's (1 from the logger in service or for a
    // null w).
    CORE_OUT_SYS_LOG = 3129,
    // w: array; l: coreNameInstrument*: the array takes the new instrument or period; dependants and subscribers
    // hear of it. Core sends it to owners (w: their object) and subscribers (w: their object, l: the array).
    CORE_RENAME_DPA = 3130,
    // w: a view array; l: the sender's record, passed to the owner (w: its object); users get an update of kind 2.
    // Result 1 for an unknown array, an array that is not a view or a null l.
    CORE_CHANGE_VIEW_TYPE = 3131,
    // w not read; l: the sender's record, passed to the owner of every array built on a source; the sources are
    // recalculated and their users updated.
    CORE_CHANGE_LEN_DPA = 3132,
    // w: void** that receives the edition's csmAccountData, as for CORE_GET_NAME_COMPANY.
    CORE_GET_ACCOUNT_DATA = 3133,
    // w: void** that receives the edition's csmWWWData, as for CORE_GET_NAME_COMPANY.
    CORE_GET_SITE_DATA = 3134,
    // w: array; l: the sender's record, sent to the owner as w of FXTR_GET_EX_NAME_SYMBOL. Result: the owner's;
    // 1 for an unknown array or one without owner.
    CORE_GET_EX_NAME_DPA = 3135,
    // w: int32_t* that receives the core's build number.
    CORE_GET_BUILD_NUMBER = 3136,
    // w, l not read: the arrays left without owner and subscriber are released.
    CORE_RELEASE_DPA = 3137,
    // w: coreCreateUndo* (name, object identity); l: number of extra snapshots: a step is made and its documents
    // opened; step, document (and entries) out, the core's until the step is dropped.
    CORE_CREATE_UNDO = 3138,
    // w: step handle: the step's documents are stored in the history.
    CORE_WRITE_UNDO = 3139,
    // Core sends to a step's object handle: w: coreUndoStart* (the core's), l = 0: restore the object from the
    // step's documents.
    CORE_UNDO_START = 3140,
    // w: step handle: the step is dropped (after its replay, or to cancel it).
    CORE_DROP_UNDO_STEP = 3141,
    // w: coreUndoRebind*: the old object identity is replaced by the new one in the stored steps.
    CORE_UNDO_ITEM = 3142,
    // w: coreUndoStepInfo* that receives the newest step; untouched when there is none.
    CORE_GET_LAST_UNDO_STEP = 3143,
    // w: int32_t* that receives the number of steps in the history.
    CORE_GET_UNDO_STEP_COUNT = 3144,
    // w: coreUndoStepList* (capacity in count, the sender's array): the steps, newest first; count out.
    CORE_GET_NAME_UNDO = 3145,
    // w, l not read: the newest stored step is replayed (CORE_UNDO_START to its object).
    CORE_DO_UNDO = 3146,
    // Between modules (to an interface handle), not to the core: write an object into a step's document.
    CORE_UNDO_COPY = 3147,
    // Between modules (to an interface handle), not to the core: make an object again from a step's document.
    CORE_UNDO_PASTE = 3148,
    // w, l not read: every step is removed.
    CORE_CLEAR_UNDO = 3149,
    // w: CORE_OBJECT_SYSTEM* of an owner: every step of that owner is removed.
    CORE_DEL_UNDO = 3150,
    // w: system number; l: void** that receives the array with that number, or null.
    CORE_GET_DPA_BY_SYSTEM_NUMBER = 3151,
    // w: array; l: the sender's record, passed to the owner (w: its object): show its settings dialog.
    CORE_SHOW_USER_DLG = 3152,
    // w: array; l: the sender's record, passed to the owner of the first view down the array's chain.
    CORE_CHANGE_LIMIT_DATE_END = 3153,
    // w: array; l: coreOwnerChangeTimeFrame*: passed to the owner of the chain's root; the array is renamed too
    // when the record asks.
    CORE_CHANGE_OWNER_TIMEFRAME = 3154,
    // w: array; l: void** that receives the first array of its source chain.
    CORE_GET_ROOT_DPA = 3155,
    // w: array; l: the sender's record, passed to the owner (w: its object): the number of candles shown.
    CORE_CHANGE_SHOW_CANDLE_COUNT = 3156,
    // w: void** that receives the edition's csmCustomizeType, as for CORE_GET_NAME_COMPANY.
    CORE_GET_CUSTOMIZE_TYPE = 3157,
    // w: coreCreateDpaItem*: an array a provider made itself is registered; dpa out. Result 1 for a null w.
    CORE_CREATE_DPA_ITEM = 3158,
    // Core sends to a source's owner: w: its object, l: coreLimitTimeForData* (the core's): the merged time
    // limits after a user left.
    CORE_CHANGE_LIMIT_RT = 3162,
    // w: coreXmlFile* (UTF-16 path in); l: non-zero starts an empty document without reading the file. document
    // out, the sender's until CORE_CLOSE_XML; null when it cannot be made.
    CORE_OPEN_XML = 3163,
    // w: document handle: written to its file (the previous file kept as backup while writing) and freed. Result 1
    // when the write failed; the document is freed all the same.
    CORE_CLOSE_XML = 3164,
    // w: coreSzNode*: the node's children are removed.
    CORE_CLEAR_NODE = 3165,
    // w: coreSzCreateNode* (document, parent, name, force): created out, the child found or (force 1) made; it
    // belongs to the document.
    CORE_CREATE_NODE = 3166,
    // w: coreSzNode*; l: coreSzItemList* (the sender's items, count = the node's parameter count): the
    // parameters out. Result 1 when the count differs or a value was cut.
    CORE_READ_PARAMETERS = 3167,
    // w: coreSzNode*; l: coreSzItemList* (null for none): the parameters are written into the node.
    CORE_WRITE_PARAMETERS = 3168,
    // w: coreSzNode*; l: coreSzValueSizes* (the sender's array, count = the parameter count): the size of each
    // value in UTF-16 units, terminator included. Result 1 for no document, a null l or another count.
    CORE_GET_PARAMETER_SIZES = 3169,
    // w: coreSzNode*; l: int32_t* that receives the node's number of parameters.
    CORE_GET_COUNT_PARAMETERS = 3170,
    // w: coreXmlText* (the sender's bytes and length; none for an empty document): document out, the sender's
    // until CORE_TAKE_XML_TEXT.
    CORE_XML_FROM_BYTES = 3171,
    // w: coreXmlText* (document in): the document is written to text; its length in bytes out.
    CORE_GET_TEXT_SIZE = 3172,
    // w: coreXmlText* (document, the sender's buffer of length bytes): the text is copied out and the document
    // freed; document out null.
    CORE_TAKE_XML_TEXT = 3173,
    // Inner message of CORE_SEND_TO_INTERFACES from the main window before it closes: w = 0, l: int32_t* preset 1
    // (the sender's); a receiver that writes 0 keeps the window open.
    CORE_QUERY_CLOSE = 3175,
    // w: coreBroadcastMessage* (sender not read): its message, w and l go to the object of every registered
    // interface.
    CORE_SEND_TO_INTERFACES = 3176,
    // w: array; l: int32_t* that receives the position (from 1) of the array's first input line among its source's
    // outputs, or -1.
    CORE_GET_NUMBER_OWNER_LINE = 3186,
    // w: int32_t* status, 0 when game mode starts and 1 when its data file is not usable: the core asks the
    // game-mode server with GM_TEST_FILE and emits GAME_MODE_ON with the TransportConfig. Result 0 when emitted.
    CORE_INIT_GAME_MODE = 3188,
    // w, l not read: GAME_MODE_OFF is emitted with the TransportConfig of transport.cfg. Result 1 when the event
    // cannot be made.
    CORE_SWITCH_GAME_OFF = 3189,
    // w: void** that receives the edition's csmGmDealingParam, as for CORE_GET_NAME_COMPANY.
    CORE_GET_GM_DEALING_PARAM = 3190,
    // w, l not read: every owner receives it (w: its object, l = 0) and every array's users an update of kind 1.
    CORE_REINIT_CONNECTION = 3191,
    // Module to a provider's interface, not to the core: w: namePeriod*; l: int32_t* that receives 1 when the
    // provider counts the period as a real one, else 0. Result 1 for a null w or l.
    CORE_IS_REAL_NAME_PERIOD = 3192,
    // w: array; l: the sender's record, passed to the owner (w: its object): the array's menu text.
    CORE_GET_MENU_NAME_DPA = 3193,
    // w: coreUserDirs* (not read): userDirs.cfg is read again (and written only when it had to be made or
    // repaired). Result always 1.
    CORE_RELOAD_USER_DIRS = 3194,
    // w: coreUserDirs* whose slots equal to the current folders are cleared; l: coreUserDirs* that receives the
    // current folders.
    CORE_COMPARE_USER_DIRS = 3195,
    // w: TransportConfig* (the sender's, filled from transport.cfg): COMPETITION_MODE_ON is emitted with it.
    // Result 1 for a null w or when the event cannot be made.
    CORE_INIT_COMPETITION_MODE = 3196,
    // w, l not read: COMPETITION_MODE_OFF is emitted with the TransportConfig of transport.cfg. Result 1 when the
    // event cannot be made.
    CORE_SWITCH_COMPETITION_OFF = 3197,
    // w: coreRunMode* whose mode receives 1 in branch mode, else 0. Result 1 for a null w.
    CORE_GET_RUN_MODE = 3198,
    // w: coreLogRecord*: written to the log. Result: the logger's (the logger in service answers 1).
    CORE_LOG_WRITE = 3199,
    // w: coreLogColumns*: the log view's columns. Result: the logger's (the logger in service answers 1).
    CORE_LOG_GET_COLUMNS = 3200,
    // w: PROPERTY_PAGE*: the log settings page. Result: the logger's (the logger in service answers 1).
    CORE_SHOW_LOG_PAGE = 3201,
    // w: PROPERTY_PAGE*: the logger takes its settings. Result: the logger's (the logger in service answers 1).
    CORE_LOG_SET_PARAMETERS = 3202,
    // w, l not read: the logger sends its log. Result: the logger's (the logger in service answers 1).
    CORE_LOG_SEND = 3203,
    // w: FX_LOG_FUNCTION* that receives the plain log function (valid for the life of the process).
    CORE_GET_LOG_FUNCTION = 3205,
    // w: QStyle** that receives a new "Windows" style, owned by the sender. Result 1 for a null w or no style.
    CORE_CREATE_STYLE = 3206,
    // w: coreDateTimeFunctions* that receives the core's two date and time text functions. Result 1 for a null w.
    CORE_GET_DATETIME_FUNCTIONS = 3207,
    // As CORE_SET_DPA_NAME, with the chain's other text form.
    CORE_SET_NAME_DPA = 3208,
    // w: coreConfigPath* (name in): the configuration's file path out. Result 1 for a null w or an unknown name.
    CORE_GET_CONFIG_PATH = 3209,
    // Core sends to the main window: w: intptr_t* that receives its top-level QWidget*, l = 0.
    MWI_GET_MAINWINDOW_HANDLE = 3502,
    // To the main window: w: mwiGetWorkFolder* that receives its six folders, the work folder first.
    MWI_GET_WORK_FOLDER = 3503,
    // Core sends to the main window: w: mwiGetMultiUserState* (the core's, preset 0), 1 in multi-user mode; l = 0.
    MWI_GET_MULTI_USER_STATE = 3506,
    // To the main window: w: mwiProxyState* (zeroed by the sender) that receives the proxy settings; l = 0.
    MWI_GET_PROXY_STATE = 3516,
    // Main window to every registered interface: w: mwiTesProxy* (the main window's; the proxy to try, time-out);
    // a module that connects to servers tries them through the proxy and appends its result rows.
    MWI_TEST_PROXY = 3517,
    // Main window broadcast through CORE_BROADCAST_MESSAGE: w: mwiSetStateConnect* (1 online, 0 offline), l = 0.
    MWI_SET_STATE_CONNECT = 3529,
    // To the main window: w: mwiSetStateConnect* that receives 1 while the terminal works online, else 0. Result 1
    // for a null w.
    MWI_GET_STATE_CONNECT = 3530,
    // Core sends to an array owner's quote interface: w: the record of CORE_GET_EX_NAME_DPA, l = 0.
    FXTR_GET_EX_NAME_SYMBOL = 4023,
    // Core sends to the drawing tools: w: lsCreateObject* (the core's) whose tool receives a new tool object.
    LS_CREATE_OBJECT = 4500,
    // Core sends to the drawing tools: w: the tool object, l = 0: destroy it.
    LS_DELETE_OBJECT = 4501,
    // Core sends to the drawing tools: w: the tool object; l: FX_LS_CALC_FUNCTION* that receives its entry.
    LS_GET_CALC_FUNCTION = 4515,
    // Core sends to the drawing tools: w: the tool object; l: a buffer of LS_NAME_BUFFER_BYTES for its name.
    LS_GET_NAME = 4516,
    // Core sends to the main window: w: fxwcGetOwnerForObj* (the core's) whose owner receives the identity of the
    // window component that holds the object; l = 0.
    FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ = 5025,
    // Core sends to the main menu: w: mm_menu* (the core's; name, owner, position) whose id receives the new menu.
    MM_CREATE_MENU = 5500,
    // Core sends to the main menu: w: mm_menu* (name in) whose id receives the named menu's, or 0.
    MM_GET_MENU_ID = 5503,
    // Core sends to the main menu: w: mm_menu_item* (kept by the core while it runs): the item is added.
    MM_ADD_MENU_ITEM = 5508,
    // The main menu to an item's owner when the item is chosen; to the core: w, l not read, the core's
    // Configurations item.
    MM_PRESS_MENU_ITEM = 5511,
    // w: PROPERTY_CHANGE*: the log settings page was applied. Result: the logger's (the logger in service answers
    // 1).
    PROPERTY_CHANGE_DATA = 10054,
    // The property service to a page owner: w: the page (PROPERTY_PAGE*), which the owner prepares.
    PROPERTY_INIT_USER_DLG = 10058,
    // Core sends to the game-mode server: w: gmTestFile* (the core's; path in), whose result is non-zero when the
    // data file is usable; l = 0.
    GM_TEST_FILE = 18003,
};
