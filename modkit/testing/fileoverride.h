// Rows that need a file the user may not read, or a folder he may not
// write, run as root too (the build machines run the tests as root). Root
// passes every permission through two capabilities; while a NoFileOverride
// lives, the calling thread goes without them in its effective set, so
// that the permission bits hold for it as for any user. Threads and
// processes it starts meanwhile inherit that; a program it executes gets
// root's capabilities back, so a test that runs the program again takes
// one at the top of its own main. An unprivileged user has nothing to set
// aside: the object then does nothing.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fxtest {

class NoFileOverride
{
public:
    NoFileOverride()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (lowered[0].effective == m_saved[0].effective)
            return;
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~NoFileOverride()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    NoFileOverride(const NoFileOverride&) = delete;
    NoFileOverride& operator=(const NoFileOverride&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

} // namespace fxtest
