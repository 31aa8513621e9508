// The session's own warnings: the module's message form with the title
// "Attention!", that text and the error look, shown modally. The session
// names only the text, so that it knows no widget; the function is defined
// beside the message form.
#pragma once

class QString;

namespace dealing {
void ShowSessionWarning(const QString& text);
// A deal asked on a pair the account's dealer does not list (a closed market
// lists none): told in these words wherever the request comes from.
void ShowPairNotTraded();
} // namespace dealing
