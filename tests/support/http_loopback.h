// A small HTTP/1.1 server on 127.0.0.1 for the HTTP tests: one thread per
// connection, every answer closes its connection. Paths:
//   /text      200 "hello"
//   /headers   200 with "X-Dup: first" then "X-Dup: second"
//   /echo      200 echoing the method ("X-Method") and the request body
//   /big       200 with 300,000 bytes 'a'..'z' repeated and no Content-Length
//   /hold      waits until Release() is called, then 200 "held"
//   /missing   404 "nope"
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpLoopback {
public:
    HttpLoopback()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        listen(m_listen, 64);
        m_accepter = std::thread([this] { AcceptLoop(); });
    }
    ~HttpLoopback()
    {
        Release();
        m_stopping = true;
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        m_accepter.join();
        std::lock_guard<std::mutex> hold(m_lock);
        for (std::thread& t : m_workers) t.join();
    }
    HttpLoopback(const HttpLoopback&) = delete;
    HttpLoopback& operator=(const HttpLoopback&) = delete;

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int Port() const { return m_port; }

    // Lets every waiting /hold answer, now and later.
    void Release()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_released = true;
        m_wake.notify_all();
    }
    // Lets one waiting /hold answer.
    void ReleaseOne()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_budget;
        m_wake.notify_all();
    }
    // How many /hold requests are waiting now.
    int Holding()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_holding;
    }
    // The raw requests received, in arrival order.
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_requests;
    }

private:
    void AcceptLoop()
    {
        while (!m_stopping) {
            const int client = accept(m_listen, nullptr, nullptr);
            if (client < 0) return;
            std::lock_guard<std::mutex> hold(m_lock);
            m_workers.emplace_back([this, client] { Serve(client); });
        }
    }

    static std::string Answer(int status, const std::string& extra, const std::string& body, bool length = true)
    {
        std::string out = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") + "\r\n";
        out += extra;
        if (length) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n" + body;
        return out;
    }

    void Serve(int client)
    {
        std::string request;
        char block[4096];
        size_t headerEnd = std::string::npos;
        size_t bodyLength = 0;
        while (true) {
            if (headerEnd == std::string::npos) {
                headerEnd = request.find("\r\n\r\n");
                if (headerEnd != std::string::npos) {
                    const size_t at = FindNoCase(request.substr(0, headerEnd), "content-length:");
                    if (at != std::string::npos) bodyLength = std::stoul(request.substr(at + 15));
                }
            }
            if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + bodyLength) break;
            const ssize_t n = recv(client, block, sizeof block, 0);
            if (n <= 0) break;
            request.append(block, size_t(n));
        }
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_requests.push_back(request);
        }
        const std::string method = request.substr(0, request.find(' '));
        const size_t pathStart = request.find(' ') + 1;
        const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
        const std::string body = headerEnd == std::string::npos ? "" : request.substr(headerEnd + 4);
        std::string answer;
        if (path == "/text") {
            answer = Answer(200, "", "hello");
        } else if (path == "/headers") {
            answer = Answer(200, "X-Dup: first\r\nX-Dup: second\r\n", "dup");
        } else if (path == "/echo") {
            answer = Answer(200, "X-Method: " + method + "\r\n", body);
        } else if (path == "/big") {
            std::string big(300000, 'a');
            for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
            answer = Answer(200, "", big, false);
        } else if (path == "/hold") {
            std::unique_lock<std::mutex> hold(m_lock);
            ++m_holding;
            m_wake.wait(hold, [this] { return m_released || m_budget > 0; });
            if (!m_released) --m_budget;
            --m_holding;
            hold.unlock();
            answer = Answer(200, "", "held");
        } else {
            answer = Answer(404, "", "nope");
        }
        size_t sent = 0;
        while (sent < answer.size()) {
            const ssize_t n = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        close(client);
    }

    static size_t FindNoCase(const std::string& text, const char* word)
    {
        const size_t n = std::strlen(word);
        for (size_t i = 0; i + n <= text.size(); ++i)
            if (strncasecmp(text.c_str() + i, word, n) == 0) return i;
        return std::string::npos;
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_accepter;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_released = false;
    int m_budget = 0;
    int m_holding = 0;
    std::vector<std::thread> m_workers;
    std::vector<std::string> m_requests;
};
