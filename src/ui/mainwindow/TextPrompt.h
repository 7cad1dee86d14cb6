#pragma once
// A small modal alert with one text field (the save-layout name, the game-flow move count). Goes
// through a seam so that tests can answer it.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace velmora::TextPrompt {

struct Request {
    QString message;
    QString informativeText;
    QString placeholder;
    QString initialText;
    QStringList buttons; // the first confirms
    int fieldWidth = 280;
};
struct Answer {
    int button = -1; // index of the button pressed; -1 when closed otherwise
    QString text;
};

using Handler = std::function<Answer(const Request&)>;
void setHandler(Handler handler);
Answer run(const Request& request, QWidget* parent = nullptr);

} // namespace velmora::TextPrompt
