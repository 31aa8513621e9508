// Undo commands of a chart window, made by kind. Least form: no kind is
// made yet; "Chart module B" adds the five commands.
#pragma once

#include <memory>

class Command
{
public:
    virtual ~Command() = default;
    virtual int Execute(int kind, void* window, void* first, void* second, void* third) = 0;
    virtual int UnExecute(int kind, void* window, void* first, void* second, void* third) = 0;
};

class CommandFactory
{
public:
    static CommandFactory& Instance();
    // A new command of the kind, owned by the caller; empty for a kind not made.
    std::unique_ptr<Command> Create(int kind) const;

private:
    CommandFactory() = default;
};
