// The checks drive the programs' own steps, which read and add to the programs' globals; a
// ScopedRestore puts a global back as it was when the check is over.
#pragma once

namespace talv {

template <typename T>
class ScopedRestore {
public:
    explicit ScopedRestore(T& value) : m_value(value), m_saved(value) {}
    // Sets the global to `now` for the scope.
    ScopedRestore(T& value, T now) : ScopedRestore(value) { value = now; }
    ~ScopedRestore() { m_value = m_saved; }
    ScopedRestore(const ScopedRestore&) = delete;
    ScopedRestore& operator=(const ScopedRestore&) = delete;

private:
    T& m_value;
    T m_saved;
};

}  // namespace talv
