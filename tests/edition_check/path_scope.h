// Sets the PATH for the life of the object, then puts the old one back.
#pragma once

#include <cstdlib>
#include <string>

namespace talv::test {

class PathScope {
public:
    explicit PathScope(const std::string& path) {
        if (const char* old = std::getenv("PATH")) {
            m_old = old;
            m_had = true;
        }
        set(path.c_str());
    }
    ~PathScope() { set(m_had ? m_old.c_str() : ""); }
    PathScope(const PathScope&) = delete;
    PathScope& operator=(const PathScope&) = delete;

private:
    static void set(const char* value) {
#if defined(_WIN32)
        _putenv_s("PATH", value);
#else
        setenv("PATH", value, 1);
#endif
    }
    std::string m_old;
    bool m_had = false;
};

}  // namespace talv::test
