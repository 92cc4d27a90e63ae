// The holder's side of the instance lock in tests: serves the lock's requests from a thread of its own, as
// the running launcher's frames do, and records them.
#pragma once

#include "platform/single_instance.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace app_testing {

class InstanceServer
{
public:
    // `answer`: whether each request is carried out (a holder without a window to show answers nothing).
    explicit InstanceServer(platform::InstanceLock& lock, bool answer = true)
        : m_thread([this, &lock, answer] {
              while (!m_stop)
              {
                  lock.ServeRequests([this, answer](platform::InstanceRequest request) {
                      m_requests.push_back(request);
                      return answer;
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~InstanceServer() { Stop(); }
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Stops serving and returns what was asked.
    std::vector<platform::InstanceRequest> Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_requests;
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<platform::InstanceRequest> m_requests;
    std::thread m_thread;
};

} // namespace app_testing
