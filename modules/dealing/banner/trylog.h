// The banner's lines in the dealing log. The banner asks its server once a
// minute; while no server answers, every try fails the same way and would
// write the same lines again each minute. So a try that follows a failed one
// is held back until its outcome: the same failure again drops its lines,
// anything else (another failure, a success, a stop) writes them out, after
// one line that counts the repeats dropped.
#pragma once

class QString;

namespace banner {

// Every line of the banner and its downloads goes through here.
void Trace(const QString& text);

class TryLog
{
public:
    // A new try starts.
    static void Begin();
    // The try failed; the text names the failure (what went wrong, where).
    static void Failed(const QString& failure);
    // The try went through, or the banner stopped: whatever is held goes out.
    static void Succeeded();
    static void Release();
    // The banner goes: what is held goes out, and the failure is forgotten.
    static void End();
};

} // namespace banner
