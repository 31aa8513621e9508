// The dealing window's division between the position form (above) and the
// mini charts (below); the division a trader made comes back with the
// workspace, under "SP_POSITION".
#pragma once

#include <QSplitter>

class CXMLWorkData;

class CFxQSplitter : public QSplitter
{
    Q_OBJECT
public:
    enum { DefaultLowerHeight = 100, DefaultUpperMargin = 110 };

    CFxQSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Load (1) sets the two sizes from the node, save (0) writes them; any
    // other flag, a null parent or a node the core cannot give changes nothing.
    void Serialize(CXMLWorkData* parent, int load);
    void resizeForScroll(int width, int height);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyDefaultDivision();

    // A workspace without a division is loaded before the main window lays
    // its frames out: the default follows the splitter's height until a
    // resize finds the splitter shown or the trader moves the handle.
    bool m_defaultPending = false;
};
