#pragma once

// "Select a Jar": the jars of a scanned label with their grossing progress. The chosen jar is
// checked against the previous-stage rule and opened: from the home by pushing the grossing
// screen, from the grossing screen by saving the open jar and replacing the screen.

#include "utils/widgets/OverlayDialog.h"
#include "view/grossing_module/home/bloc/JarPickerFlow.h"

#include <QList>

class QPushButton;
class QScrollArea;

class JarPopUp : public OverlayDialog {
    Q_OBJECT
public:
    JarPopUp(QWidget* window, JarPickerFlow::Request request);
    ~JarPopUp() override;

    static JarPopUp* open(QWidget* anyWidget, JarPickerFlow::Request request);

    int highlighted() const { return m_highlighted; }
    QList<QPushButton*> tiles() const { return m_tiles; }

protected:
    void dismissRequested() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int index);
    void highlight(int index);
    void closePicker();

    JarPickerFlow::Request m_request;
    QList<QPushButton*> m_tiles;
    QScrollArea* m_scroll = nullptr;
    int m_highlighted = -1;
};
