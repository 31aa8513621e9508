// The texts under which interfaces are registered and looked up: type,
// owner and object name of the interface key. They are part of the contract
// between the core and the modules, so each is spelled once, here.
#pragma once

namespace iface {
// Owner of every interface the terminal's own modules register.
inline constexpr char OwnerTolmar[] = "TOLMAR";

// Interface types.
inline constexpr char MainWindow[] = "MAINWINDOW";
inline constexpr char MainMenu[] = "MAINMENU";
inline constexpr char WindowComponent[] = "Windowcomponent";
inline constexpr char Candle[] = "CANDLE";
inline constexpr char Dealing[] = "DEALING";
inline constexpr char DataStore[] = "DATASTORE";
inline constexpr char StatusBar[] = "STATUSBAR";
inline constexpr char MainToolBar[] = "MAINTOOLBAR";
inline constexpr char GameDealing[] = "GAME_DEALING";
// The drawing tools charts create, query and delete.
inline constexpr char LineStudies[] = "LineStudies";

// Outside components the terminal talks to when they are installed.
inline constexpr char Indicators[] = "FXINDICATORS";
inline constexpr char IndicatorLanguage[] = "VORLANG";
inline constexpr char ChartPatterns[] = "AUTOCHARTIST";
inline constexpr char Alerts[] = "FXALERTS";
inline constexpr char DealingHistory[] = "FxDealingHistory";

// Object names.
inline constexpr char MainWindowObject[] = "toLmarMainWindow";
inline constexpr char MainMenuObject[] = "toLmarMainMenu";
inline constexpr char GameModeServerObject[] = "GameModeServer";
inline constexpr char CandleObject[] = "CANDLE_TOLMAR";
inline constexpr char StatusBarObject[] = "toLmarStatusBar";
inline constexpr char MainToolBarObject[] = "toLmarMainToolBar";
// The dealing interface; "DealingTolmar" is a different (absent) provider.
inline constexpr char DealingObject[] = "QuarneDealingTolmar";
inline constexpr char GameDealingObject[] = "GameDealing";
inline constexpr char DataStoreObject[] = "Datastore Unique Name";
inline constexpr char LineStudiesObject[] = "fxLineStudies";
// The alerts service's list of alerts.
inline constexpr char AlertsObject[] = "List alerts";
// Window components the main window hosts.
inline constexpr char DealingComponent[] = "DealingQuarne";
inline constexpr char NewsComponent[] = "fxNewsQuarne";
inline constexpr char TableComponent[] = "QuoteQuarneTable";
inline constexpr char ChartComponent[] = "Graphics Quarne";
} // namespace iface
