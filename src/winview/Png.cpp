/*
 * Encodes a top-down 32-bit BGRA pixel buffer into a PNG file through the Windows Imaging
 * Component. WritePng initialises COM for the call, then builds a factory, a file stream, a PNG
 * encoder and a single frame, and writes the rows in whichever 32-bit or 24-bit format the encoder
 * settles on. Held wrappers release each interface when the inner block closes, which is before
 * COM is uninitialised. Failed turns a step name and an HRESULT into the message handed back
 * through error.
 */
#include "winview/Png.h"

#include "winview/Text.h"
#include "winview/Win32.h"
// After the Windows headers.
#include <wincodec.h>

namespace winview {

namespace {

// Releases a COM interface at the end of its scope.
template <class T>
struct Held {
    T* p = nullptr;
    ~Held() {
        if (p) p->Release();
    }
    // Hands out the slot for a creating call; it does not release a pointer already held, so each
    // Held is filled once.
    T** put() { return &p; }
    T* operator->() const { return p; }
};

// Formats, for example, E_FAIL as "writing the PNG failed (0x80004005)".
std::string Failed(const char* step, HRESULT result) {
    char code[16];
    wsprintfA(code, "%08lx", static_cast<unsigned long>(result));
    return std::string(step) + " failed (0x" + code + ")";
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height, std::string& error) {
    // The buffer must hold at least width * height * 4 bytes, e.g. 24 for a 2 by 3 picture; extra
    // bytes are accepted and never read.
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height * 4) {
        error = "no picture";
        return false;
    }
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Only a successful CoInitializeEx, including S_FALSE when the thread was already initialised,
    // is balanced by CoUninitialize; a failing one is not, and the encoding still goes ahead.
    const bool uninit = SUCCEEDED(init);
    bool ok = false;
    {
        Held<IWICImagingFactory> factory;
        Held<IWICStream> stream;
        Held<IWICBitmapEncoder> encoder;
        Held<IWICBitmapFrameEncode> frame;
        Held<IPropertyBag2> options;
        HRESULT r = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                     reinterpret_cast<void**>(factory.put()));
        // Each later step runs only while r still succeeds, so the first failure skips the rest
        // and its code reaches the final message.
        if (FAILED(r)) error = Failed("the imaging component", r);
        if (SUCCEEDED(r)) r = factory->CreateStream(stream.put());
        if (SUCCEEDED(r)) {
            r = stream->InitializeFromFilename(Wide(path).c_str(), GENERIC_WRITE);
            if (FAILED(r)) error = Failed("opening the file", r);
        }
        if (SUCCEEDED(r)) r = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put());
        if (SUCCEEDED(r)) r = encoder->Initialize(stream.p, WICBitmapEncoderNoCache);
        if (SUCCEEDED(r)) r = encoder->CreateNewFrame(frame.put(), options.put());
        if (SUCCEEDED(r)) r = frame->Initialize(options.p);
        if (SUCCEEDED(r)) r = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
        // SetPixelFormat may overwrite format with the nearest format the encoder supports; the
        // branches below read it back.
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
        if (SUCCEEDED(r)) r = frame->SetPixelFormat(&format);
        // The encoder may ask for another format; the picture is opaque, so
        // plain BGR rows say the same.
        std::vector<uint8_t> rows;
        const uint8_t* data = pixels.data();
        UINT stride = static_cast<UINT>(width) * 4;
        if (SUCCEEDED(r) && IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
            stride = static_cast<UINT>(width) * 3;
            rows.resize(static_cast<size_t>(stride) * height);
            // Drops every fourth byte: the source index steps by 4 and the output by 3, so a
            // 2-pixel row of 8 bytes becomes 6.
            for (size_t i = 0, o = 0; o < rows.size(); i += 4, o += 3) {
                rows[o] = pixels[i];
                rows[o + 1] = pixels[i + 1];
                rows[o + 2] = pixels[i + 2];
            }
            data = rows.data();
        } else if (SUCCEEDED(r) && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) &&
                   !IsEqualGUID(format, GUID_WICPixelFormat32bppBGR)) {
            // Any format other than the two 32-bit ones or 24-bit BGR fails, since the rows are
            // only available in those layouts.
            r = E_FAIL;
        }
        if (SUCCEEDED(r))
            r = frame->WritePixels(static_cast<UINT>(height), stride, stride * static_cast<UINT>(height),
                                   const_cast<BYTE*>(data));
        if (SUCCEEDED(r)) r = frame->Commit();
        if (SUCCEEDED(r)) r = encoder->Commit();
        // A message already set for creating the factory or opening the file is kept; other
        // failures get the generic one.
        if (FAILED(r) && error.empty()) error = Failed("writing the PNG", r);
        ok = SUCCEEDED(r);
    }
    if (uninit) CoUninitialize();
    return ok;
}

}  // namespace winview
