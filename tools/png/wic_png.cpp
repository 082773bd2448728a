// PNG files through the Windows Imaging Component: one frame, 24-bit colour or 32-bit colour
// with alpha, no metadata.
#include "tools/png/wic_png.h"

#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

namespace {

// Takes the pointer by reference and nulls it, and accepts null, so the cleanup can run for every
// object no matter which step failed.
template <typename T>
void release(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// `channels` is 3 (RGB) or 4 (RGBA); the component stores them blue first.
bool write_png_wic(const char* path, int width, int height, const unsigned char* pixels,
                   int channels) {
  if (width <= 0 || height <= 0) return false;
  // With -1 as the input length the count includes the ending null, so even an empty path gives 1;
  // 0 means the conversion failed.
  const int wide_length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (wide_length <= 0) return false;
  std::wstring wide_path(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, wide_path.data(), wide_length);

  const UINT stride = static_cast<UINT>(width) * static_cast<UINT>(channels);
  // The copy already has green, and alpha for 4 channels, in place; the loop swaps the other two,
  // so 10, 20, 30 becomes 30, 20, 10.
  std::vector<BYTE> bgr(pixels, pixels + static_cast<size_t>(stride) * static_cast<size_t>(height));
  for (size_t i = 0; i < bgr.size(); i += static_cast<size_t>(channels)) {
    bgr[i] = pixels[i + 2];
    bgr[i + 2] = pixels[i];
  }
  const WICPixelFormatGUID wanted =
      channels == 4 ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;

  // This fails on a thread already set up for COM in another mode, yet the work below can go on.
  // Only a successful call, S_FALSE included, is paired with CoUninitialize.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IPropertyBag2* options = nullptr;
  WICPixelFormatGUID format = wanted;
  // From here each step runs only while hr is a success, so the first failure is carried to the
  // return value.
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
  if (SUCCEEDED(hr)) hr = factory->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(wide_path.c_str(), GENERIC_WRITE);
  if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, &options);
  if (SUCCEEDED(hr)) hr = frame->Initialize(options);
  if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
  // SetPixelFormat writes back the format the encoder will really use, which is why it gets a copy
  // of wanted.
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  // A format other than the one asked for would need a conversion the tools do not make.
  if (SUCCEEDED(hr) && format != wanted) hr = E_FAIL;
  if (SUCCEEDED(hr))
    hr = frame->WritePixels(static_cast<UINT>(height), stride, static_cast<UINT>(bgr.size()),
                            bgr.data());
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  // The interfaces must be released while COM is still initialised, so this comes before
  // CoUninitialize.
  release(options);
  release(frame);
  release(encoder);
  release(stream);
  release(factory);
  if (SUCCEEDED(init)) CoUninitialize();
  return SUCCEEDED(hr);
}

}  // namespace

bool write_rgb_png_wic(const char* path, int width, int height, const unsigned char* rgb) {
  return write_png_wic(path, width, height, rgb, 3);
}

bool write_rgba_png_wic(const char* path, int width, int height, const unsigned char* rgba) {
  return write_png_wic(path, width, height, rgba, 4);
}
