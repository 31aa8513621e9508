// Undo commands of a chart window, made by kind: 0 deleted series (and
// tools), 1 a deleted layer, 2 a deleted area, 3 moved tools, 4 a zoom.
// Execute writes what rebuilds the objects into a step of the core's
// history; UnExecute rebuilds them when the step is replayed.
#pragma once

#include <memory>

class Command
{
public:
    virtual ~Command() = default;
    virtual int Execute(int value, void* first, void* second, void* third, void* fourth) = 0;
    virtual int UnExecute(int value, void* first, void* second, void* third, void* fourth) = 0;
};

// Each command is stateless; everything lives in the core's step. Execute's
// arguments per kind: 0 (0, window, step node or null, step record or
// null); 1 (layer index, area); 2 (area index, window); 3 (0, area); 4 (zoom
// kind, window). UnExecute of every kind: (0, window, coreUndoStart*,
// coreUndoStepInfo* result).
class CmdAnyLineDelUndo : public Command
{
public:
    int Execute(int value, void* first, void* second, void* third, void* fourth) override;
    int UnExecute(int value, void* first, void* second, void* third, void* fourth) override;
};
class CmdLayerDelUndo : public Command
{
public:
    int Execute(int value, void* first, void* second, void* third, void* fourth) override;
    int UnExecute(int value, void* first, void* second, void* third, void* fourth) override;
};
class CmdAreaDelUndo : public Command
{
public:
    int Execute(int value, void* first, void* second, void* third, void* fourth) override;
    int UnExecute(int value, void* first, void* second, void* third, void* fourth) override;
};
class CmdLsMoveUndo : public Command
{
public:
    int Execute(int value, void* first, void* second, void* third, void* fourth) override;
    int UnExecute(int value, void* first, void* second, void* third, void* fourth) override;
};
class CmdScaleUndo : public Command
{
public:
    int Execute(int value, void* first, void* second, void* third, void* fourth) override;
    int UnExecute(int value, void* first, void* second, void* third, void* fourth) override;
};

class CommandFactory
{
public:
    static CommandFactory& Instance();
    // A new command of the kind, owned by the caller; empty for another kind.
    std::unique_ptr<Command> Create(int kind) const;

private:
    CommandFactory() = default;
};
