#include "parallel_parts.h"

#include <exception>
#include <thread>
#include <vector>

namespace talv {

void run_parts(std::size_t count, const std::function<void(std::size_t)>& part) {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(part, i);
        } catch (const std::exception&) {
            part(i);  // no thread (or no room to note one): the part runs here instead
        }
    }
    if (count > 0) part(0);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace talv
