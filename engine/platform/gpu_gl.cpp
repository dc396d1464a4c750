// The gl GPU backend: OpenGL 3.3 core through libepoxy. Headless it runs on an
// EGL display with no surface (Mesa's llvmpipe draws on the CPU); on a desktop
// it makes its context through the window's GL surface.
//
// The contract's conventions are kept here and nowhere else:
// - clip depth 0..1 and row 0 at the top come from glClipControl (upper-left
//   origin, zero-to-one depth): texture memory is then top-down exactly as
//   above the contract, so viewports, scissors, uploads and read-backs need no
//   conversion for textures, and the one flip happens when the back buffer is
//   blitted into the window's default framebuffer at present;
// - constant buffers are uniform blocks: vertex slot s is block "VSConstants<s>"
//   at binding s, pixel slot s is "PSConstants<s>" at binding 4 + s; texture
//   stage t is the sampler uniform "sampler<t>" on unit t;
// - D24S8 depth is repacked between the stored form (depth in the low 24 bits)
//   and GL's (depth in the high 24 bits) on write and read.
// Device loss is not detected on this backend (no robustness context).
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Built with the address sanitizer, whose leak check runs at exit.
#if defined(__SANITIZE_ADDRESS__)
#define KELVRIN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVRIN_LEAK_CHECK 1
#endif
#endif
#if KELVRIN_LEAK_CHECK
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/gpu.h"
#include "platform/window.h"

namespace {

enum class Kind : uint8_t {
    Buffer,
    Texture,
    Rtv,
    Dsv,
    VertexShader,
    PixelShader,
    Layout,
    Blend,
    DepthStencil,
    Rasterizer,
    Sampler
};

// Creation and uploads bind their texture on a unit past the eight stages, so
// the stages keep what was set on them (unit 0 is the active one otherwise).
struct ScratchUnit {
    ScratchUnit() { glActiveTexture(GL_TEXTURE0 + 8); }
    ~ScratchUnit() { glActiveTexture(GL_TEXTURE0); }
    ScratchUnit(const ScratchUnit&) = delete;
    ScratchUnit& operator=(const ScratchUnit&) = delete;
};

struct Object {
    Kind kind = Kind::Buffer;
    GLuint name = 0; // buffer, texture, shader or sampler object
    GpuBufferDesc buffer;
    GpuTextureDesc texture;
    std::vector<uint8_t> shadow; // a mapped buffer's bytes
    GpuId view = 0;              // a view's texture
    std::vector<GpuInputElement> layout;
    GpuBlendDesc blend;
    GpuDepthStencilDesc depth;
    GpuRasterizerDesc raster;
};

struct GLFormat {
    GLenum internal = 0, format = 0, type = 0;
};

GLFormat FormatOf(GpuFormat f)
{
    switch (f) {
    case GpuFormat::R8G8B8A8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case GpuFormat::B8G8R8A8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case GpuFormat::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case GpuFormat::R8G8: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
    case GpuFormat::R16F: return {GL_R16F, GL_RED, GL_HALF_FLOAT};
    case GpuFormat::R16G16F: return {GL_RG16F, GL_RG, GL_HALF_FLOAT};
    case GpuFormat::R16G16B16A16F: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case GpuFormat::R32F: return {GL_R32F, GL_RED, GL_FLOAT};
    case GpuFormat::R32G32F: return {GL_RG32F, GL_RG, GL_FLOAT};
    case GpuFormat::R32G32B32A32F: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case GpuFormat::D24S8: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    case GpuFormat::D32F: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
    case GpuFormat::BC1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0};
    case GpuFormat::BC2: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0};
    case GpuFormat::BC3: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0};
    case GpuFormat::BC7: return {GL_COMPRESSED_RGBA_BPTC_UNORM, 0, 0};
    case GpuFormat::B4G4R4A4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case GpuFormat::Unknown: break;
    }
    return {};
}

bool IsDepth(GpuFormat f) { return f == GpuFormat::D24S8 || f == GpuFormat::D32F; }

GLenum BlendFactor(uint8_t f)
{
    switch (f) {
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ZERO;
    }
}

GLenum BlendOp(uint8_t op)
{
    switch (op) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum Comparison(uint8_t c) { return c >= 1 && c <= 8 ? GLenum(GL_NEVER + (c - 1)) : GL_ALWAYS; }

GLenum StencilOp(uint8_t op)
{
    static const GLenum kOps[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                  GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op >= 1 && op <= 8 ? kOps[op - 1] : GL_KEEP;
}

GLenum Topology(GpuTopology t)
{
    switch (t) {
    case GpuTopology::PointList: return GL_POINTS;
    case GpuTopology::LineList: return GL_LINES;
    case GpuTopology::LineStrip: return GL_LINE_STRIP;
    case GpuTopology::TriangleList: return GL_TRIANGLES;
    case GpuTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
    }
    return GL_TRIANGLES;
}

// D24S8 as stored (depth low, stencil high) and as GL keeps it (depth high).
uint32_t DepthToGL(uint32_t v) { return (v << 8) | (v >> 24); }
uint32_t DepthFromGL(uint32_t v) { return (v >> 8) | (v << 24); }

// ---- Contexts ----

struct HeadlessContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

bool HasExtension(const char* list, const char* name)
{
    if (list == nullptr) return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// The EGL display for a driver: hardware is the surfaceless platform, software
// the device platform's software device.
EGLDisplay OpenEGLDisplay(GpuDriver driver, std::string* why)
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (driver == GpuDriver::Hardware) {
        if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            if (why) *why = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
            return EGL_NO_DISPLAY;
        }
        return eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (!HasExtension(clientExtensions, "EGL_EXT_platform_device") ||
        !HasExtension(clientExtensions, "EGL_EXT_device_enumeration")) {
        if (why) *why = "EGL has no device platform";
        return EGL_NO_DISPLAY;
    }
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (!eglQueryDevicesEXT(16, devices, &count)) count = 0;
    for (EGLint i = 0; i < count; ++i) {
        const char* extensions = eglQueryDeviceStringEXT(devices[i], EGL_EXTENSIONS);
        if (HasExtension(extensions, "EGL_MESA_device_software"))
            return eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
    }
    if (why) *why = "EGL lists no software device";
    return EGL_NO_DISPLAY;
}

bool StartHeadless(GpuDriver driver, HeadlessContext* out, std::string* why)
{
    EGLDisplay display = OpenEGLDisplay(driver, why);
    if (display == EGL_NO_DISPLAY) {
        if (why && why->empty()) *why = "no EGL display";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        if (why) *why = "eglInitialize failed";
        return false;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        if (why) *why = "EGL display has no surfaceless contexts";
        eglTerminate(display);
        return false;
    }
    eglBindAPI(EGL_OPENGL_API);
    EGLConfig config = nullptr;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) config = nullptr;
    if (config == nullptr && !HasExtension(extensions, "EGL_KHR_no_config_context")) {
        if (why) *why = "no EGL config for OpenGL";
        eglTerminate(display);
        return false;
    }
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        if (why) *why = "no OpenGL 3.3 core context on the EGL display";
        eglTerminate(display);
        return false;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (why) *why = "eglMakeCurrent without a surface failed";
        eglDestroyContext(display, context);
        eglTerminate(display);
        return false;
    }
    out->display = display;
    out->context = context;
    return true;
}

void StopHeadless(HeadlessContext& c)
{
    if (c.display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (c.context != EGL_NO_CONTEXT) eglDestroyContext(c.display, c.context);
    eglTerminate(c.display);
    c = HeadlessContext();
}

#if KELVRIN_LEAK_CHECK
// Under the leak checker the GL driver the loader picked (a Mesa DRI module) stays loaded to the
// end: unloaded before the check, the allocations it keeps at exit would be reported under no
// module at all, where no suppression can name them.
void KeepGLDriverLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.size() > 7 && name.compare(name.size() - 7, 7, "_dri.so") == 0)
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& name : drivers) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void KeepGLDriverLoaded() {}
#endif

// What a context must offer beyond 3.3 core: the clip control of 4.5.
bool ContextUsable(std::string* why)
{
    KeepGLDriverLoaded();
    if (epoxy_gl_version() < 33) {
        if (why) *why = "OpenGL below 3.3";
        return false;
    }
    if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
        if (why) *why = "OpenGL without clip control (GL_ARB_clip_control)";
        return false;
    }
    return true;
}

class GLDevice final : public GpuDevice {
public:
    GLDevice(GpuDriver driver, uint32_t level, HeadlessContext headless, WindowGLSurface* surface)
        : m_driver(driver), m_level(level), m_headless(headless), m_surface(surface)
    {
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        glGenVertexArrays(1, &m_vao);
        glBindVertexArray(m_vao);
        glGenFramebuffers(1, &m_drawFbo);
        glGenFramebuffers(1, &m_scratchFbo);
        glGenFramebuffers(1, &m_scratchFbo2);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        m_adapter.description = renderer ? renderer : "OpenGL";
        m_anisotropy = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
        m_copyImage = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image");
        m_s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
        m_bptc = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_compression_bptc");
    }

    ~GLDevice() override
    {
        ReleaseSwapChain();
        for (auto& [id, o] : m_objects) DeleteName(o);
        for (auto& [key, program] : m_programs) glDeleteProgram(program);
        glDeleteFramebuffers(1, &m_drawFbo);
        glDeleteFramebuffers(1, &m_scratchFbo);
        glDeleteFramebuffers(1, &m_scratchFbo2);
        glDeleteVertexArrays(1, &m_vao);
        if (m_surface != nullptr) m_surface->DestroyGLContext();
        StopHeadless(m_headless);
    }

    const char* BackendName() const override { return "gl"; }
    GpuDriver Driver() const override { return m_driver; }
    uint32_t FeatureLevel() const override { return m_level; }
    GpuAdapterDesc Adapter() const override { return m_adapter; }
    std::vector<GpuOutputDesc> Outputs() override { return Gpu_WindowOutputs(); }
    bool TearingSupported() const override { return m_surface != nullptr; }
    uint32_t MultisampleQualityLevels(GpuFormat format, uint32_t samples) override
    {
        if (samples <= 1) return 1;
        const GLFormat f = FormatOf(format);
        if (f.internal == 0 || Gpu_FormatIsBlock(format)) return 0;
        GLint count = 0;
        glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, f.internal, GL_NUM_SAMPLE_COUNTS, 1, &count);
        if (count <= 0) return 0;
        std::vector<GLint> counts(size_t(count), 0);
        glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, f.internal, GL_SAMPLES, count, counts.data());
        for (GLint c : counts)
            if (uint32_t(c) == samples) return 1;
        return 0;
    }
    GpuResult RemovedReason() const override { return kGpuOk; }
    uint32_t FormatSupport(GpuFormat format) override
    {
        if (FormatOf(format).internal == 0) return 0;
        if (Gpu_FormatIsBlock(format))
            return BlockFormatUsable(format) ? kGpuSupportTexture2D | kGpuSupportShaderSample : 0;
        if (IsDepth(format)) return kGpuSupportTexture2D | kGpuSupportShaderSample | kGpuSupportDepthStencil;
        return kGpuSupportTexture2D | kGpuSupportShaderSample | kGpuSupportRenderTarget | kGpuSupportBlendable;
    }

    GpuResult CreateBuffer(const GpuBufferDesc& desc, const void* initial, GpuId* out) override
    {
        if (desc.size == 0) return kGpuErrInvalidArg;
        if ((desc.bind & kGpuBindConstant) != 0 && desc.size > kGpuMaxConstantBufferBytes) return kGpuErrInvalidArg;
        Object o;
        o.kind = Kind::Buffer;
        o.buffer = desc;
        glGenBuffers(1, &o.name);
        const GLenum target = BufferTarget(desc);
        glBindBuffer(target, o.name);
        glBufferData(target, desc.size, initial, desc.usage == GpuUsage::Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        *out = Add(std::move(o));
        return kGpuOk;
    }

    GpuResult CreateTexture2D(const GpuTextureDesc& desc, const GpuSubresourceData* initial, GpuId* out) override
    {
        const ScratchUnit scratch;
        const GLFormat f = FormatOf(desc.format);
        if (desc.width == 0 || desc.height == 0 || desc.mips == 0 || f.internal == 0) return kGpuErrInvalidArg;
        if (Gpu_FormatIsBlock(desc.format) && (!BlockFormatUsable(desc.format) || desc.samples > 1))
            return kGpuErrUnsupported;
        if (desc.samples > 1 && MultisampleQualityLevels(desc.format, desc.samples) == 0) return kGpuErrInvalidArg;
        Object o;
        o.kind = Kind::Texture;
        o.texture = desc;
        glGenTextures(1, &o.name);
        if (desc.samples > 1) {
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, o.name);
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, GLsizei(desc.samples), f.internal, GLsizei(desc.width),
                                    GLsizei(desc.height), GL_TRUE);
        } else {
            glBindTexture(GL_TEXTURE_2D, o.name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(desc.mips - 1));
            for (uint32_t mip = 0; mip < desc.mips; ++mip) {
                const GLsizei w = GLsizei(std::max(1u, desc.width >> mip)),
                              h = GLsizei(std::max(1u, desc.height >> mip));
                if (Gpu_FormatIsBlock(desc.format)) {
                    const GLsizei bytes = ((w + 3) / 4) * ((h + 3) / 4) * GLsizei(Gpu_FormatBytes(desc.format));
                    const void* data = initial != nullptr ? initial[mip].data : nullptr;
                    std::vector<uint8_t> zeros;
                    if (data == nullptr) {
                        zeros.assign(size_t(bytes), 0);
                        data = zeros.data();
                    }
                    glCompressedTexImage2D(GL_TEXTURE_2D, GLint(mip), f.internal, w, h, 0, bytes, data);
                } else {
                    glTexImage2D(GL_TEXTURE_2D, GLint(mip), GLint(f.internal), w, h, 0, f.format, f.type, nullptr);
                    if (initial != nullptr && initial[mip].data != nullptr)
                        Upload(o, mip, nullptr, initial[mip].data, initial[mip].rowPitch);
                }
            }
        }
        *out = Add(std::move(o));
        return kGpuOk;
    }

    GpuResult CreateRenderTargetView(GpuId texture, GpuId* out) override
    {
        return MakeView(texture, Kind::Rtv, kGpuBindRenderTarget, out);
    }
    GpuResult CreateDepthStencilView(GpuId texture, GpuId* out) override
    {
        return MakeView(texture, Kind::Dsv, kGpuBindDepthStencil, out);
    }
    GpuResult CreateVertexShader(const void* code, size_t size, GpuId* out) override
    {
        return MakeShader(code, size, GL_VERTEX_SHADER, Kind::VertexShader, out);
    }
    GpuResult CreatePixelShader(const void* code, size_t size, GpuId* out) override
    {
        return MakeShader(code, size, GL_FRAGMENT_SHADER, Kind::PixelShader, out);
    }
    GpuResult CreateInputLayout(const GpuInputElement* elements, uint32_t count, GpuId vertexShader,
                                GpuId* out) override
    {
        const Object* vs = Find(vertexShader, Kind::VertexShader);
        if (vs == nullptr || count == 0) return kGpuErrInvalidArg;
        std::vector<int32_t> supplied;
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t location = Gpu_InputLocation(elements[i].usage, elements[i].semanticIndex);
            if (location < 0) return kGpuErrInvalidArg;
            supplied.push_back(location);
        }
        // The shader's active attributes, from a program of the vertex stage alone; separable where
        // the context has it (4.1), so its outputs stay live and the inputs they read stay active.
        // Without it the driver may drop inputs only outputs read, which can only accept more.
        const GLuint program = glCreateProgram();
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        if (major > 4 || (major == 4 && minor >= 1)) glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
        glAttachShader(program, vs->name);
        glLinkProgram(program);
        GLint linked = 0, active = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked) glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &active);
        bool missing = !linked;
        for (GLint i = 0; i < active && !missing; ++i) {
            char name[128] = {};
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(program, GLuint(i), sizeof name - 1, nullptr, &size, &type, name);
            const GLint location = glGetAttribLocation(program, name);
            if (location >= 0 && std::find(supplied.begin(), supplied.end(), location) == supplied.end())
                missing = true;
        }
        glDeleteProgram(program);
        if (missing) return kGpuErrInvalidArg;
        Object o;
        o.kind = Kind::Layout;
        o.layout.assign(elements, elements + count);
        *out = Add(std::move(o));
        return kGpuOk;
    }
    GpuResult CreateBlendState(const GpuBlendDesc& desc, GpuId* out) override
    {
        const StateKey key{uint32_t(Kind::Blend),
                           {desc.enable, desc.srcColour, desc.dstColour, desc.colourOp, desc.srcAlpha, desc.dstAlpha,
                            desc.alphaOp, desc.writeMask}};
        if (SharedState(key, out)) return kGpuOk;
        Object o;
        o.kind = Kind::Blend;
        o.blend = desc;
        *out = Add(std::move(o));
        ShareState(key, *out);
        return kGpuOk;
    }
    GpuResult CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuId* out) override
    {
        const StateKey key{uint32_t(Kind::DepthStencil),
                           {desc.depthEnable, desc.depthWrite, desc.depthFunc, desc.stencilEnable, desc.readMask,
                            desc.writeMask, FaceWord(desc.front), FaceWord(desc.back)}};
        if (SharedState(key, out)) return kGpuOk;
        Object o;
        o.kind = Kind::DepthStencil;
        o.depth = desc;
        *out = Add(std::move(o));
        ShareState(key, *out);
        return kGpuOk;
    }
    GpuResult CreateRasterizerState(const GpuRasterizerDesc& desc, GpuId* out) override
    {
        const StateKey key{
            uint32_t(Kind::Rasterizer),
            {desc.wireframe, uint32_t(desc.cull), desc.frontClockwise, desc.depthClip, desc.scissor, desc.multisample}};
        if (SharedState(key, out)) return kGpuOk;
        Object o;
        o.kind = Kind::Rasterizer;
        o.raster = desc;
        *out = Add(std::move(o));
        ShareState(key, *out);
        return kGpuOk;
    }
    GpuResult CreateSamplerState(const GpuSamplerDesc& d, GpuId* out) override
    {
        const StateKey key{uint32_t(Kind::Sampler),
                           {d.minLinear, d.magLinear, d.mipLinear, d.anisotropic, d.wrapU, d.wrapV, Bits(d.mipBias),
                            Bits(d.minLod), Bits(d.maxLod), d.maxAnisotropy}};
        if (SharedState(key, out)) return kGpuOk;
        Object o;
        o.kind = Kind::Sampler;
        glGenSamplers(1, &o.name);
        const GLuint s = o.name;
        GLenum min = d.minLinear ? (d.mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                 : (d.mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
        GLenum mag = d.magLinear ? GL_LINEAR : GL_NEAREST;
        if (d.anisotropic) {
            min = GL_LINEAR_MIPMAP_LINEAR;
            mag = GL_LINEAR;
        }
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(min));
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GLint(mag));
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, d.wrapU ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, d.wrapV ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, d.mipBias);
        glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, d.minLod);
        glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, d.maxLod);
        if (m_anisotropy && d.anisotropic)
            glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(std::max(1u, d.maxAnisotropy)));
        *out = Add(std::move(o));
        ShareState(key, *out);
        return kGpuOk;
    }
    void Release(GpuId id) override
    {
        auto it = m_objects.find(id);
        if (it == m_objects.end()) return;
        if (auto shared = m_stateRefs.find(id); shared != m_stateRefs.end()) {
            // Kept for the next creation of the same description, even unreferenced.
            if (shared->second > 0) --shared->second;
            return;
        }
        // A deleted texture's name may come back for another one: attach afresh.
        if (it->second.kind == Kind::Texture) m_attached.valid = false;
        DeleteName(it->second);
        if (it->second.kind == Kind::VertexShader || it->second.kind == Kind::PixelShader) {
            for (auto p = m_programs.begin(); p != m_programs.end();) {
                if (uint32_t(p->first >> 32) == id || uint32_t(p->first) == id) {
                    glDeleteProgram(p->second);
                    p = m_programs.erase(p);
                } else {
                    ++p;
                }
            }
        }
        m_objects.erase(it);
    }

    void SetRenderTargetViews(uint32_t count, const GpuId* rtvs, GpuId dsv) override
    {
        for (uint32_t i = 0; i < kGpuMaxRenderTargets; ++i) m_rtvs[i] = i < count ? rtvs[i] : 0;
        m_dsv = dsv;
        m_targetsDirty = true;
    }
    void ClearRenderTarget(GpuId rtv, const float rgba[4]) override
    {
        const Object* texture = ViewTexture(rtv, Kind::Rtv);
        if (texture == nullptr) return;
        const int32_t slot = BoundColourSlot(texture);
        if (slot >= 0) {
            // A target of the set is cleared in the framebuffer that draws into it,
            // so the clear and the draws that follow are one piece of work.
            ApplyTargets();
            glDisable(GL_SCISSOR_TEST);
            glColorMaski(GLuint(slot), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearBufferfv(GL_COLOR, slot, rgba);
            m_blendDirty = m_rasterDirty = true;
            return;
        }
        AttachScratch(m_scratchFbo, texture, false);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratchFbo);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        m_targetsDirty = m_blendDirty = m_rasterDirty = true;
    }
    void ClearDepthStencil(GpuId dsv, uint32_t flags, float depth, uint8_t stencil) override
    {
        const Object* texture = ViewTexture(dsv, Kind::Dsv);
        if (texture == nullptr || flags == 0) return;
        const bool clearDepth = (flags & kGpuClearDepth) != 0, clearStencil = (flags & kGpuClearStencil) != 0;
        if (m_dsv != 0 && ViewTexture(m_dsv, Kind::Dsv) == texture) {
            ApplyTargets();
            glDisable(GL_SCISSOR_TEST);
            glDepthMask(GL_TRUE);
            glStencilMask(0xFF);
            if (clearDepth && clearStencil) {
                glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, GLint(stencil));
            } else if (clearDepth) {
                glClearBufferfv(GL_DEPTH, 0, &depth);
            } else {
                const GLint s = GLint(stencil);
                glClearBufferiv(GL_STENCIL, 0, &s);
            }
            m_depthDirty = m_rasterDirty = true;
            return;
        }
        AttachScratch(m_scratchFbo, texture, true);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratchFbo);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        glClearDepth(depth);
        glClearStencil(stencil);
        glClear((clearDepth ? GL_DEPTH_BUFFER_BIT : 0) | (clearStencil ? GL_STENCIL_BUFFER_BIT : 0));
        m_targetsDirty = m_depthDirty = m_rasterDirty = true;
    }
    void SetViewport(const GpuViewport& v) override
    {
        glViewport(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
        glDepthRange(v.minDepth, v.maxDepth);
    }
    void SetScissor(const GpuRect& r) override
    {
        glScissor(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    }
    void SetBlendState(GpuId state, const float factor[4], uint32_t) override
    {
        m_blend = state;
        std::memcpy(m_blendFactor, factor, sizeof m_blendFactor);
        m_blendDirty = true;
    }
    void SetDepthStencilState(GpuId state, uint32_t ref) override
    {
        m_depth = state;
        m_stencilRef = ref;
        m_depthDirty = true;
    }
    void SetRasterizerState(GpuId state) override
    {
        m_raster = state;
        m_rasterDirty = true;
    }
    void SetSamplers(uint32_t first, uint32_t count, const GpuId* samplers) override
    {
        for (uint32_t i = 0; i < count && first + i < 8; ++i) {
            const Object* o = Find(samplers[i], Kind::Sampler);
            glBindSampler(first + i, o ? o->name : 0);
        }
    }
    void SetTexture(uint32_t stage, GpuId texture) override
    {
        if (stage >= 8) return;
        const Object* o = Find(texture, Kind::Texture);
        glActiveTexture(GL_TEXTURE0 + stage);
        glBindTexture(GL_TEXTURE_2D, o && o->texture.samples <= 1 ? o->name : 0);
        glActiveTexture(GL_TEXTURE0);
    }
    void SetConstantBuffer(GpuStage stage, uint32_t slot, GpuId buffer) override
    {
        if (slot >= 4) return;
        const Object* o = Find(buffer, Kind::Buffer);
        glBindBufferBase(GL_UNIFORM_BUFFER, (stage == GpuStage::Vertex ? 0 : 4) + slot, o ? o->name : 0);
    }
    void SetShaders(GpuId vs, GpuId ps) override
    {
        m_vs = vs;
        m_ps = ps;
    }
    void SetInputLayout(GpuId layout) override { m_layout = layout; }
    void SetVertexBuffer(GpuId buffer, uint32_t stride, uint32_t offset) override
    {
        m_vertexBuffer = buffer;
        m_stride = stride;
        m_offset = offset;
    }
    void Draw(GpuTopology topology, uint32_t count, uint32_t start) override
    {
        const GLuint program = Program();
        const Object* layout = Find(m_layout, Kind::Layout);
        const Object* buffer = Find(m_vertexBuffer, Kind::Buffer);
        if (program == 0 || layout == nullptr || buffer == nullptr || count == 0) return;
        ApplyTargets();
        ApplyStates();
        glUseProgram(program);
        glBindVertexArray(m_vao);
        glBindBuffer(GL_ARRAY_BUFFER, buffer->name);
        for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
        for (const GpuInputElement& e : layout->layout) {
            const uintptr_t offset = m_offset + e.offset;
            const GLuint location = GLuint(Gpu_InputLocation(e.usage, e.semanticIndex));
            glEnableVertexAttribArray(location);
            switch (e.format) {
            case GpuElementFormat::Float1:
            case GpuElementFormat::Float2:
            case GpuElementFormat::Float3:
            case GpuElementFormat::Float4:
                glVertexAttribPointer(location, GLint(e.format) + 1, GL_FLOAT, GL_FALSE, GLsizei(m_stride),
                                      reinterpret_cast<const void*>(offset));
                break;
            case GpuElementFormat::UByte4Norm:
            case GpuElementFormat::UByte4:
                glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE,
                                      e.format == GpuElementFormat::UByte4Norm ? GL_TRUE : GL_FALSE, GLsizei(m_stride),
                                      reinterpret_cast<const void*>(offset));
                break;
            }
        }
        glDrawArrays(Topology(topology), GLint(start), GLsizei(count));
    }
    void UpdateSubresource(GpuId resource, uint32_t mip, const GpuRect* rect, const void* data,
                           uint32_t rowPitch) override
    {
        auto it = m_objects.find(resource);
        if (it == m_objects.end() || data == nullptr) return;
        Object& o = it->second;
        if (o.kind == Kind::Buffer) {
            const GLenum target = BufferTarget(o.buffer);
            const uint32_t from = rect != nullptr ? uint32_t(std::clamp<int64_t>(rect->left, 0, o.buffer.size)) : 0;
            const uint32_t to =
                rect != nullptr ? uint32_t(std::clamp<int64_t>(rect->right, from, o.buffer.size)) : o.buffer.size;
            if (to == from) return;
            glBindBuffer(target, o.name);
            glBufferSubData(target, GLintptr(from), GLsizeiptr(to - from), data);
        } else if (o.kind == Kind::Texture && mip < o.texture.mips && o.texture.samples <= 1) {
            const ScratchUnit scratch;
            Upload(o, mip, rect, data, rowPitch);
        }
    }
    GpuResult Map(GpuId resource, GpuMapMode mode, GpuMapped* out) override
    {
        auto it = m_objects.find(resource);
        if (it == m_objects.end()) return kGpuErrInvalidArg;
        Object& o = it->second;
        if (o.kind == Kind::Buffer) {
            o.shadow.resize(o.buffer.size);
            if (mode == GpuMapMode::Read) {
                glBindBuffer(GL_COPY_READ_BUFFER, o.name);
                glGetBufferSubData(GL_COPY_READ_BUFFER, 0, o.buffer.size, o.shadow.data());
            }
            out->data = o.shadow.data();
            out->rowPitch = o.buffer.size;
            return kGpuOk;
        }
        if (o.kind == Kind::Texture) {
            if (mode == GpuMapMode::Read) {
                if (GpuResult r = ReadTexture(resource, 0, o.shadow); Gpu_Failed(r)) return r;
            } else {
                o.shadow.assign(size_t(o.texture.width) * o.texture.height * Gpu_FormatBytes(o.texture.format), 0);
            }
            out->data = o.shadow.data();
            out->rowPitch = o.texture.width * Gpu_FormatBytes(o.texture.format);
            return kGpuOk;
        }
        return kGpuErrInvalidArg;
    }
    void Unmap(GpuId resource) override
    {
        auto it = m_objects.find(resource);
        if (it == m_objects.end() || it->second.shadow.empty()) return;
        Object& o = it->second;
        UpdateSubresource(resource, 0, nullptr, o.shadow.data(), 0);
        o.shadow.clear();
    }
    void CopyResource(GpuId destination, GpuId source) override
    {
        const Object* d = Find(destination, Kind::Texture);
        const Object* s = Find(source, Kind::Texture);
        if (d != nullptr && s != nullptr) {
            if (m_copyImage && d->texture.samples == s->texture.samples) {
                const GLenum target = d->texture.samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
                for (uint32_t mip = 0; mip < std::min(d->texture.mips, s->texture.mips); ++mip)
                    glCopyImageSubData(s->name, target, GLint(mip), 0, 0, 0, d->name, target, GLint(mip), 0, 0, 0,
                                       GLsizei(std::max(1u, s->texture.width >> mip)),
                                       GLsizei(std::max(1u, s->texture.height >> mip)), 1);
            } else {
                BlitTexture(*s, *d, false);
            }
            return;
        }
        const Object* db = Find(destination, Kind::Buffer);
        const Object* sb = Find(source, Kind::Buffer);
        if (db == nullptr || sb == nullptr) return;
        glBindBuffer(GL_COPY_READ_BUFFER, sb->name);
        glBindBuffer(GL_COPY_WRITE_BUFFER, db->name);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0,
                            std::min(sb->buffer.size, db->buffer.size));
    }
    bool CopyInPlaceOfPlainDraw(GpuId destination, GpuId source) override
    {
        // A software rasteriser shades every pixel of a full-target quad; a
        // copy between textures of one storage format is a memory copy.
        const Object* d = Find(destination, Kind::Texture);
        const Object* s = Find(source, Kind::Texture);
        if (d == nullptr || s == nullptr || d == s || d->texture.samples > 1 || s->texture.samples > 1) return false;
        if (d->texture.width != s->texture.width || d->texture.height != s->texture.height) return false;
        const GLFormat df = FormatOf(d->texture.format), sf = FormatOf(s->texture.format);
        if (df.internal != GL_RGBA8 || sf.internal != GL_RGBA8) return false;
        if (m_copyImage) {
            glCopyImageSubData(s->name, GL_TEXTURE_2D, 0, 0, 0, 0, d->name, GL_TEXTURE_2D, 0, 0, 0, 0,
                               GLsizei(s->texture.width), GLsizei(s->texture.height), 1);
        } else {
            BlitTexture(*s, *d, false);
        }
        return true;
    }
    void ResolveSubresource(GpuId destination, GpuId source) override
    {
        const Object* d = Find(destination, Kind::Texture);
        const Object* s = Find(source, Kind::Texture);
        if (d != nullptr && s != nullptr) BlitTexture(*s, *d, false);
    }
    GpuResult ReadTexture(GpuId texture, uint32_t mip, std::vector<uint8_t>& out) override
    {
        const Object* o = Find(texture, Kind::Texture);
        if (o == nullptr || mip >= o->texture.mips || Gpu_FormatIsBlock(o->texture.format)) return kGpuErrInvalidArg;
        const GpuTextureDesc& d = o->texture;
        const GLsizei w = GLsizei(std::max(1u, d.width >> mip)), h = GLsizei(std::max(1u, d.height >> mip));
        const GLFormat f = FormatOf(d.format);
        out.assign(size_t(w) * size_t(h) * Gpu_FormatBytes(d.format), 0);
        const bool depth = IsDepth(d.format);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_scratchFbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, depth ? 0 : o->name,
                               GLint(mip));
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth ? o->name : 0,
                               GLint(mip));
        glReadBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, w, h, f.format, f.type, out.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        if (d.format == GpuFormat::D24S8)
            for (size_t i = 0; i + 4 <= out.size(); i += 4) {
                uint32_t v;
                std::memcpy(&v, &out[i], 4);
                v = DepthFromGL(v);
                std::memcpy(&out[i], &v, 4);
            }
        return kGpuOk;
    }
    void Flush() override { glFlush(); }

    GpuResult CreateSwapChain(const GpuSwapChainDesc& desc) override
    {
        if (m_hasSwapChain) return kGpuErrInvalidCall;
        m_swap = desc;
        m_hasSwapChain = true;
        m_fullscreen = !desc.windowed;
        return MakeBackBuffer();
    }
    void ReleaseSwapChain() override
    {
        if (!m_hasSwapChain) return;
        Release(m_backBuffer);
        m_backBuffer = 0;
        m_hasSwapChain = false;
        m_fullscreen = false;
    }
    bool HasSwapChain() const override { return m_hasSwapChain; }
    const GpuSwapChainDesc& SwapChain() const override { return m_swap; }
    GpuResult ResizeBuffers(uint32_t buffers, uint32_t width, uint32_t height, uint32_t flags) override
    {
        if (!m_hasSwapChain) return kGpuErrInvalidCall;
        m_swap.buffers = buffers;
        m_swap.width = width;
        m_swap.height = height;
        m_swap.flags = flags;
        Release(m_backBuffer);
        m_backBuffer = 0;
        return MakeBackBuffer();
    }
    GpuResult SetFullscreenState(bool fullscreen) override
    {
        m_fullscreen = fullscreen;
        return kGpuOk;
    }
    bool FullscreenState() const override { return m_fullscreen; }
    GpuResult ContainingOutput(uint32_t* monitor) override
    {
        *monitor = Gpu_WindowMonitor();
        return kGpuOk;
    }
    GpuId BackBuffer() const override { return m_backBuffer; }
    GpuResult Present(uint32_t syncInterval, uint32_t) override
    {
        const Object* back = Find(m_backBuffer, Kind::Texture);
        if (back == nullptr) return kGpuErrInvalidCall;
        if (m_surface == nullptr) {
            glFlush();
            return kGpuOk;
        }
        if (int(syncInterval) != m_swapInterval) {
            m_swapInterval = int(syncInterval);
            m_surface->SetGLSwapInterval(m_swapInterval > 0 ? 1 : 0);
        }
        int32_t w = 0, h = 0;
        m_surface->GLDrawableSize(&w, &h);
        AttachScratch(m_scratchFbo, back, false);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_scratchFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The one flip: the back buffer's row 0 is the top of the window.
        glBlitFramebuffer(0, 0, GLint(back->texture.width), GLint(back->texture.height), 0, h, w, 0,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        m_surface->SwapGLBuffers();
        m_targetsDirty = m_blendDirty = m_rasterDirty = true;
        return kGpuOk;
    }

private:
    // State objects are shared by description, as Direct3D 11 does: creating
    // one with a description already made hands back that object, and a
    // release only drops a reference. The renderer remakes its states whenever
    // they may have changed (every texture bind), so without sharing each draw
    // would make and delete objects. Unreferenced ones stay for reuse; past
    // kMaxSharedStates descriptions the unreferenced ones are deleted.
    struct StateKey {
        uint32_t kind;
        std::array<uint32_t, 10> words;
        bool operator<(const StateKey& o) const { return kind != o.kind ? kind < o.kind : words < o.words; }
    };
    static constexpr size_t kMaxSharedStates = 4096;
    static uint32_t Bits(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    static uint32_t FaceWord(const GpuStencilFace& f)
    {
        return uint32_t(f.fail) | uint32_t(f.depthFail) << 8 | uint32_t(f.pass) << 16 | uint32_t(f.func) << 24;
    }
    bool SharedState(const StateKey& key, GpuId* out)
    {
        auto it = m_stateByKey.find(key);
        if (it == m_stateByKey.end()) return false;
        ++m_stateRefs[it->second];
        *out = it->second;
        return true;
    }
    void ShareState(const StateKey& key, GpuId id)
    {
        if (m_stateByKey.size() >= kMaxSharedStates) {
            for (auto it = m_stateByKey.begin(); it != m_stateByKey.end();) {
                auto refs = m_stateRefs.find(it->second);
                if (refs->second > 0) {
                    ++it;
                    continue;
                }
                auto object = m_objects.find(it->second);
                DeleteName(object->second);
                m_objects.erase(object);
                m_stateRefs.erase(refs);
                it = m_stateByKey.erase(it);
            }
        }
        m_stateByKey.emplace(key, id);
        m_stateRefs[id] = 1;
    }

    bool BlockFormatUsable(GpuFormat format) const { return format == GpuFormat::BC7 ? m_bptc : m_s3tc; }

    static GLenum BufferTarget(const GpuBufferDesc& d)
    {
        return (d.bind & kGpuBindConstant) != 0 ? GL_UNIFORM_BUFFER : GL_ARRAY_BUFFER;
    }

    GpuId Add(Object o)
    {
        const GpuId id = ++m_nextId;
        m_objects.emplace(id, std::move(o));
        return id;
    }

    const Object* Find(GpuId id, Kind kind) const
    {
        auto it = m_objects.find(id);
        return it != m_objects.end() && it->second.kind == kind ? &it->second : nullptr;
    }

    const Object* ViewTexture(GpuId view, Kind kind) const
    {
        const Object* v = Find(view, kind);
        return v ? Find(v->view, Kind::Texture) : nullptr;
    }

    static void DeleteName(Object& o)
    {
        switch (o.kind) {
        case Kind::Buffer: glDeleteBuffers(1, &o.name); break;
        case Kind::Texture: glDeleteTextures(1, &o.name); break;
        case Kind::VertexShader:
        case Kind::PixelShader: glDeleteShader(o.name); break;
        case Kind::Sampler: glDeleteSamplers(1, &o.name); break;
        default: break;
        }
        o.name = 0;
    }

    void Upload(const Object& o, uint32_t mip, const GpuRect* rect, const void* data, uint32_t rowPitch)
    {
        const GpuTextureDesc& d = o.texture;
        const GLFormat f = FormatOf(d.format);
        const uint32_t texel = Gpu_FormatBytes(d.format);
        const int32_t w = int32_t(std::max(1u, d.width >> mip)), h = int32_t(std::max(1u, d.height >> mip));
        const GpuRect r = rect ? *rect : GpuRect{0, 0, w, h};
        const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
        if (rw <= 0 || rh <= 0 || Gpu_FormatIsBlock(d.format)) return;
        glBindTexture(GL_TEXTURE_2D, o.name);
        if (rowPitch == 0) rowPitch = uint32_t(rw) * texel;
        std::vector<uint8_t> repacked;
        if (d.format == GpuFormat::D24S8) {
            repacked.resize(size_t(rw) * size_t(rh) * 4);
            for (int32_t y = 0; y < rh; ++y)
                for (int32_t x = 0; x < rw; ++x) {
                    uint32_t v;
                    std::memcpy(&v, static_cast<const uint8_t*>(data) + size_t(y) * rowPitch + size_t(x) * 4, 4);
                    v = DepthToGL(v);
                    std::memcpy(&repacked[(size_t(y) * size_t(rw) + size_t(x)) * 4], &v, 4);
                }
            data = repacked.data();
            rowPitch = uint32_t(rw) * 4;
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowPitch / texel));
        glTexSubImage2D(GL_TEXTURE_2D, GLint(mip), r.left, r.top, rw, rh, f.format, f.type, data);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }

    GpuResult MakeView(GpuId texture, Kind kind, uint32_t bind, GpuId* out)
    {
        const Object* t = Find(texture, Kind::Texture);
        if (t == nullptr || (t->texture.bind & bind) == 0) return kGpuErrInvalidArg;
        Object o;
        o.kind = kind;
        o.view = texture;
        *out = Add(std::move(o));
        return kGpuOk;
    }

    GpuResult MakeShader(const void* code, size_t size, GLenum type, Kind kind, GpuId* out)
    {
        if (code == nullptr || size < 4 || std::memcmp(code, "GLSL", 4) != 0) return kGpuErrInvalidArg;
        const GLchar* source = static_cast<const GLchar*>(code) + 4;
        const GLint length = GLint(size - 4);
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, &length);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
            std::fprintf(stderr, "GLSL compile failed: %s\n", log);
            glDeleteShader(shader);
            return kGpuErrInvalidArg;
        }
        Object o;
        o.kind = kind;
        o.name = shader;
        *out = Add(std::move(o));
        return kGpuOk;
    }

    // The linked program of the current pair, made on first use.
    GLuint Program()
    {
        const Object* vs = Find(m_vs, Kind::VertexShader);
        const Object* ps = Find(m_ps, Kind::PixelShader);
        if (vs == nullptr || ps == nullptr) return 0;
        const uint64_t key = (uint64_t(m_vs) << 32) | m_ps;
        if (auto it = m_programs.find(key); it != m_programs.end()) return it->second;
        const GLuint program = glCreateProgram();
        glAttachShader(program, vs->name);
        glAttachShader(program, ps->name);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
            std::fprintf(stderr, "GLSL link failed: %s\n", log);
            glDeleteProgram(program);
            m_programs[key] = 0;
            return 0;
        }
        char name[32];
        for (int slot = 0; slot < 4; ++slot) {
            std::snprintf(name, sizeof name, "VSConstants%d", slot);
            if (GLuint block = glGetUniformBlockIndex(program, name); block != GL_INVALID_INDEX)
                glUniformBlockBinding(program, block, GLuint(slot));
            std::snprintf(name, sizeof name, "PSConstants%d", slot);
            if (GLuint block = glGetUniformBlockIndex(program, name); block != GL_INVALID_INDEX)
                glUniformBlockBinding(program, block, GLuint(4 + slot));
        }
        glUseProgram(program);
        for (int stage = 0; stage < 8; ++stage) {
            std::snprintf(name, sizeof name, "sampler%d", stage);
            if (GLint location = glGetUniformLocation(program, name); location >= 0) glUniform1i(location, stage);
        }
        m_programs[key] = program;
        return program;
    }

    void AttachScratch(GLuint fbo, const Object* texture, bool depth)
    {
        const GLenum target = texture->texture.samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, depth ? 0 : texture->name, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, target, depth ? texture->name : 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void BlitTexture(const Object& source, const Object& destination, bool flip)
    {
        const bool depth = IsDepth(source.texture.format);
        AttachScratch(m_scratchFbo, &source, depth);
        AttachScratch(m_scratchFbo2, &destination, depth);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_scratchFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratchFbo2);
        glDisable(GL_SCISSOR_TEST);
        const GLint w = GLint(source.texture.width), h = GLint(source.texture.height);
        glBlitFramebuffer(0, 0, w, h, 0, flip ? h : 0, w, flip ? 0 : h,
                          depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_targetsDirty = m_rasterDirty = true;
    }

    void ApplyTargets()
    {
        if (!m_targetsDirty) return;
        m_targetsDirty = false;
        const Object* depth = ViewTexture(m_dsv, Kind::Dsv);
        glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
        // Only the attachments that changed are touched: a framebuffer whose
        // attachments change is a new framebuffer to the driver, which then
        // ends the frame's work so far (llvmpipe rasterises it at once).
        GLenum buffers[kGpuMaxRenderTargets];
        bool buffersChanged = !m_attached.valid;
        for (uint32_t i = 0; i < kGpuMaxRenderTargets; ++i) {
            const Object* colour = ViewTexture(m_rtvs[i], Kind::Rtv);
            const GLenum ct = colour && colour->texture.samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
            const GLuint name = colour ? colour->name : 0;
            if (!m_attached.valid || m_attached.colour[i] != name || m_attached.colourTarget[i] != ct) {
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, ct, name, 0);
                m_attached.colour[i] = name;
                m_attached.colourTarget[i] = ct;
            }
            buffers[i] = colour ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
            buffersChanged = buffersChanged || buffers[i] != m_attached.buffers[i];
        }
        const GLenum dt = depth && depth->texture.samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        const GLuint depthName = depth ? depth->name : 0;
        if (!m_attached.valid || m_attached.depth != depthName || m_attached.depthTarget != dt) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, dt, depthName, 0);
            m_attached.depth = depthName;
            m_attached.depthTarget = dt;
        }
        if (buffersChanged) {
            glDrawBuffers(GLsizei(kGpuMaxRenderTargets), buffers);
            std::copy(std::begin(buffers), std::end(buffers), std::begin(m_attached.buffers));
        }
        m_attached.valid = true;
    }

    // The draw-buffer slot that holds the texture among the targets set, or -1.
    int32_t BoundColourSlot(const Object* texture) const
    {
        for (uint32_t i = 0; i < kGpuMaxRenderTargets; ++i)
            if (m_rtvs[i] != 0 && ViewTexture(m_rtvs[i], Kind::Rtv) == texture) return int32_t(i);
        return -1;
    }

    void ApplyStates()
    {
        if (m_blendDirty) {
            m_blendDirty = false;
            const Object* o = Find(m_blend, Kind::Blend);
            const GpuBlendDesc b = o ? o->blend : GpuBlendDesc();
            if (b.enable)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            glBlendFuncSeparate(BlendFactor(b.srcColour), BlendFactor(b.dstColour), BlendFactor(b.srcAlpha),
                                BlendFactor(b.dstAlpha));
            glBlendEquationSeparate(BlendOp(b.colourOp), BlendOp(b.alphaOp));
            glColorMask((b.writeMask & 1) != 0, (b.writeMask & 2) != 0, (b.writeMask & 4) != 0, (b.writeMask & 8) != 0);
            glBlendColor(m_blendFactor[0], m_blendFactor[1], m_blendFactor[2], m_blendFactor[3]);
        }
        if (m_depthDirty) {
            m_depthDirty = false;
            const Object* o = Find(m_depth, Kind::DepthStencil);
            const GpuDepthStencilDesc d = o ? o->depth : GpuDepthStencilDesc();
            if (d.depthEnable)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            glDepthFunc(Comparison(d.depthFunc));
            glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
            if (d.stencilEnable)
                glEnable(GL_STENCIL_TEST);
            else
                glDisable(GL_STENCIL_TEST);
            glStencilMask(d.writeMask);
            glStencilFuncSeparate(GL_FRONT, Comparison(d.front.func), GLint(m_stencilRef), d.readMask);
            glStencilFuncSeparate(GL_BACK, Comparison(d.back.func), GLint(m_stencilRef), d.readMask);
            glStencilOpSeparate(GL_FRONT, StencilOp(d.front.fail), StencilOp(d.front.depthFail),
                                StencilOp(d.front.pass));
            glStencilOpSeparate(GL_BACK, StencilOp(d.back.fail), StencilOp(d.back.depthFail), StencilOp(d.back.pass));
        }
        if (m_rasterDirty) {
            m_rasterDirty = false;
            const Object* o = Find(m_raster, Kind::Rasterizer);
            const GpuRasterizerDesc r = o ? o->raster : GpuRasterizerDesc();
            glPolygonMode(GL_FRONT_AND_BACK, r.wireframe ? GL_LINE : GL_FILL);
            if (r.cull == GpuCull::None)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
            glCullFace(r.cull == GpuCull::Front ? GL_FRONT : GL_BACK);
            // Clip control's upper-left origin keeps the facing as seen on screen.
            glFrontFace(r.frontClockwise ? GL_CW : GL_CCW);
            if (r.depthClip)
                glDisable(GL_DEPTH_CLAMP);
            else
                glEnable(GL_DEPTH_CLAMP);
            if (r.scissor)
                glEnable(GL_SCISSOR_TEST);
            else
                glDisable(GL_SCISSOR_TEST);
            if (r.multisample)
                glEnable(GL_MULTISAMPLE);
            else
                glDisable(GL_MULTISAMPLE);
        }
    }

    GpuResult MakeBackBuffer()
    {
        GpuTextureDesc desc;
        desc.width = m_swap.width;
        desc.height = m_swap.height;
        desc.format = GpuFormat::B8G8R8A8;
        desc.bind = kGpuBindRenderTarget | kGpuBindShaderResource;
        return CreateTexture2D(desc, nullptr, &m_backBuffer);
    }

    GpuDriver m_driver;
    uint32_t m_level;
    HeadlessContext m_headless;
    WindowGLSurface* m_surface;
    GpuAdapterDesc m_adapter;
    bool m_anisotropy = false, m_copyImage = false, m_s3tc = false, m_bptc = false;
    std::map<GpuId, Object> m_objects;
    std::map<StateKey, GpuId> m_stateByKey;
    std::map<GpuId, uint32_t> m_stateRefs;
    std::map<uint64_t, GLuint> m_programs;
    GpuId m_nextId = 0;
    GLuint m_vao = 0, m_drawFbo = 0, m_scratchFbo = 0, m_scratchFbo2 = 0;
    GpuId m_rtvs[kGpuMaxRenderTargets] = {};
    // What the draw framebuffer holds now (valid once attached).
    struct Attached {
        bool valid = false;
        GLuint colour[kGpuMaxRenderTargets] = {};
        GLenum colourTarget[kGpuMaxRenderTargets] = {};
        GLenum buffers[kGpuMaxRenderTargets] = {};
        GLuint depth = 0;
        GLenum depthTarget = 0;
    } m_attached;
    GpuId m_dsv = 0, m_blend = 0, m_depth = 0, m_raster = 0, m_vs = 0, m_ps = 0, m_layout = 0;
    GpuId m_vertexBuffer = 0;
    uint32_t m_stride = 0, m_offset = 0, m_stencilRef = 0;
    float m_blendFactor[4] = {};
    bool m_targetsDirty = true, m_blendDirty = true, m_depthDirty = true, m_rasterDirty = true;
    bool m_hasSwapChain = false, m_fullscreen = false;
    GpuSwapChainDesc m_swap;
    GpuId m_backBuffer = 0;
    int m_swapInterval = -1;
};

class GLBackend final : public GpuBackend {
public:
    const char* Name() const override { return "gl"; }
    GpuResult CreateDevice(GpuDriver driver, const uint32_t* levels, uint32_t levelCount,
                           std::unique_ptr<GpuDevice>* out) override
    {
        out->reset();
        if (levelCount == 0) return kGpuErrInvalidArg;
        WindowGLSurface* surface = Window_Backend().GLSurface();
        HeadlessContext headless;
        std::string why;
        if (surface != nullptr) {
            // The desktop's own driver is the only one offered for a window.
            if (driver != GpuDriver::Hardware || !surface->CreateGLContext(3, 3)) return kGpuErrUnsupported;
        } else if (!StartHeadless(driver, &headless, &why)) {
            return kGpuErrUnsupported;
        }
        if (!ContextUsable(&why)) {
            if (surface != nullptr) surface->DestroyGLContext();
            StopHeadless(headless);
            return kGpuErrUnsupported;
        }
        // OpenGL 4.5 with clip control draws what the highest level asked for needs.
        *out = std::make_unique<GLDevice>(driver, levels[0], headless, surface);
        return kGpuOk;
    }
};

} // namespace

GpuBackend* Gpu_GL()
{
    static GLBackend backend;
    return &backend;
}

bool Gpu_GLAvailable(std::string* why)
{
    if (Window_Backend().GLSurface() != nullptr) return true;
    HeadlessContext probe;
    std::string reason;
    bool ok = StartHeadless(GpuDriver::Hardware, &probe, &reason) && ContextUsable(&reason);
    StopHeadless(probe);
    if (!ok && why) *why = reason;
    return ok;
}
