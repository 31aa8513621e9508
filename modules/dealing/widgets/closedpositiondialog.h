// A dialog that shows what became of one position the server closed: the
// list of executed-order dialogs asks it whether it shows that position,
// without knowing the dialog's class, so that the list stays below the
// account forms.
#pragma once

class CPositionNlf;

class IClosedPositionDialog
{
public:
    // True for the same closed position (its closing number).
    virtual bool itIsMyClosePosition(const CPositionNlf& position) const = 0;

protected:
    ~IClosedPositionDialog() = default;
};
