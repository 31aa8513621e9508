// The chart's field in the main window's status bar. Least form; "Chart
// window A" writes and clears it.
#pragma once

class CModule;

class CTextStatusBar
{
public:
    CTextStatusBar(CModule* module, void* core) : m_module(module), m_core(core) {}

private:
    CModule* m_module;
    void* m_core;
};
