// Captures what the consoles and StdOut_* print while it lives.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"

class CapturedStdOut {
public:
    CapturedStdOut() : m_stream(open_memstream(&m_text, &m_size)) { Console_SetStdOut(m_stream); }
    ~CapturedStdOut()
    {
        Console_SetStdOut(nullptr);
        std::fclose(m_stream);
        std::free(m_text);
    }
    CapturedStdOut(const CapturedStdOut&) = delete;
    CapturedStdOut& operator=(const CapturedStdOut&) = delete;

    std::string Text()
    {
        std::fflush(m_stream);
        return std::string(m_text, m_size);
    }

private:
    char* m_text = nullptr;
    size_t m_size = 0;
    FILE* m_stream;
};
