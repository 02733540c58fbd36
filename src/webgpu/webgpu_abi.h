/*
 * Declares the C entry points the renderer calls, together with the opaque handle types, the
 * 32-bit enumerations, the 64-bit flag constants and the descriptor records they take. A caller
 * zeroes a descriptor, sets the members that must not be zero and passes its address to a create
 * or encode function. The function returns an opaque handle, which the caller later hands back to
 * the matching Release function. Asynchronous requests instead return a WGPUFuture: the result
 * reaches the callback named in the callback-info record, and wgpuInstanceWaitAny waits for that
 * future.
 */
#pragma once
// Declarations of the WebGPU C interface exported by libwebgpu_wrapper.so (npm package
// bun-webgpu-linux-x64 0.1.7). The library ships no header, and its layouts predate later
// public revisions (texture format and feature numbering, instance descriptor, limits), so
// every record here is written for this exact build and pinned with static_asserts.
// Only what the program, its tests and its tools use is declared: the functions they
// call, the records those take (whole, since their layout matters), and the enumeration
// and flag values they name. An enumeration that only types a member left at zero has
// no values here. C++ only: enums use a fixed 32-bit type.
//
// Records are plain trivial aggregates, so `T x{};` zeroes them as in C. Where the
// library's documented default is not zero it is noted on the member. For most enum
// members zero is Undefined, which the library resolves to that default (in binding
// layouts zero is BindingNotUsed instead); every other such member must be set by hand:
// writeMask 0 writes nothing, multisample mask 0 drops every sample, depthSlice 0 is
// rejected on 2D attachments, and counts, strides or limits of 0 are taken literally.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

using WGPUFlags = uint64_t;
using WGPUBool = uint32_t;

// These sentinels are the documented defaults named on members below. A zeroed record never holds
// them, so each such member must be assigned one of these by hand.
static constexpr uint32_t WGPU_ARRAY_LAYER_COUNT_UNDEFINED = UINT32_MAX;
static constexpr uint32_t WGPU_COPY_STRIDE_UNDEFINED = UINT32_MAX;
// NaN marks an unset depth clear value. NaN compares unequal to everything, itself included, so a
// test for this sentinel needs std::isnan rather than ==.
static constexpr float WGPU_DEPTH_CLEAR_VALUE_UNDEFINED = std::numeric_limits<float>::quiet_NaN();
static constexpr uint32_t WGPU_DEPTH_SLICE_UNDEFINED = UINT32_MAX;
static constexpr uint32_t WGPU_MIP_LEVEL_COUNT_UNDEFINED = UINT32_MAX;
static constexpr uint32_t WGPU_QUERY_SET_INDEX_UNDEFINED = UINT32_MAX;
// A length of SIZE_MAX tells the library to scan for a terminating NUL instead. Both
// WGPUStringView and gpu::to_string rely on this, and no real string can be that long.
static constexpr size_t WGPU_STRLEN = SIZE_MAX;
// This size means the range runs from the offset to the end of the buffer. It is the default of
// WGPUBindGroupEntry::size, but a zeroed entry holds 0 there instead.
static constexpr uint64_t WGPU_WHOLE_SIZE = UINT64_MAX;

// ---- Object handles ----------------------------------------------------------------

typedef struct WGPUAdapterImpl* WGPUAdapter;
// Each handle is a pointer to an incomplete struct. Handles of different kinds therefore cannot be
// mixed without a cast, none can be dereferenced, and null is the "no object" value that
// gpu::Handle tests for.
typedef struct WGPUBindGroupImpl* WGPUBindGroup;
typedef struct WGPUBindGroupLayoutImpl* WGPUBindGroupLayout;
typedef struct WGPUBufferImpl* WGPUBuffer;
typedef struct WGPUCommandBufferImpl* WGPUCommandBuffer;
typedef struct WGPUCommandEncoderImpl* WGPUCommandEncoder;
typedef struct WGPUComputePassEncoderImpl* WGPUComputePassEncoder;
typedef struct WGPUComputePipelineImpl* WGPUComputePipeline;
typedef struct WGPUDeviceImpl* WGPUDevice;
typedef struct WGPUInstanceImpl* WGPUInstance;
typedef struct WGPUPipelineLayoutImpl* WGPUPipelineLayout;
// This type appears only as a member of the pass descriptors. No function here creates a query
// set, so those members can only be null.
typedef struct WGPUQuerySetImpl* WGPUQuerySet;
typedef struct WGPUQueueImpl* WGPUQueue;
typedef struct WGPURenderPassEncoderImpl* WGPURenderPassEncoder;
typedef struct WGPURenderPipelineImpl* WGPURenderPipeline;
typedef struct WGPUSamplerImpl* WGPUSampler;
typedef struct WGPUShaderModuleImpl* WGPUShaderModule;
// This type is used only by WGPURequestAdapterOptions::compatibleSurface. No function here creates
// a surface, so that member stays null.
typedef struct WGPUSurfaceImpl* WGPUSurface;
typedef struct WGPUTextureImpl* WGPUTexture;
typedef struct WGPUTextureViewImpl* WGPUTextureView;

// ---- Enumerations ------------------------------------------------------------------

enum WGPUAdapterType : uint32_t {};

// A zeroed address mode is Undefined, which resolves to ClampToEdge. Coordinates outside [0,1]
// then repeat the edge texel.
enum WGPUAddressMode : uint32_t {
  WGPUAddressMode_ClampToEdge = 0x1,
};

// Undefined lets the library pick the backend. A backend set here restricts the adapter request to
// it, and the request fails when that backend has no adapter.
enum WGPUBackendType : uint32_t {
  WGPUBackendType_Undefined = 0x0,
  WGPUBackendType_Null = 0x1,
  WGPUBackendType_Vulkan = 0x6,
  WGPUBackendType_OpenGLES = 0x8,
};

// Only the default factors are named. With source One and destination Zero, the result is src*1 +
// dst*0, which overwrites the target.
enum WGPUBlendFactor : uint32_t {
  WGPUBlendFactor_Zero = 0x01,
  WGPUBlendFactor_One = 0x02,
};

// Add combines the two weighted terms. With One and Zero the sum is just the source colour, so
// this matches blending turned off.
enum WGPUBlendOperation : uint32_t {
  WGPUBlendOperation_Add = 0x1,
};

// Uniform bindings are read-only and small. Storage bindings allow shader writes, and
// ReadOnlyStorage forbids them while still allowing large arrays.
enum WGPUBufferBindingType : uint32_t {
  WGPUBufferBindingType_Uniform = 0x2,
  WGPUBufferBindingType_Storage = 0x3,
  WGPUBufferBindingType_ReadOnlyStorage = 0x4,
};

// WaitAnyOnly callbacks run only inside wgpuInstanceWaitAny on their future, which gpu::wait
// relies on. AllowSpontaneous callbacks may run on any library thread at any time, so their
// userdata must remain valid until then.
enum WGPUCallbackMode : uint32_t {
  WGPUCallbackMode_WaitAnyOnly = 0x1,
  WGPUCallbackMode_AllowSpontaneous = 0x3,
};

// Undefined in a sampler's compare member makes it a non-comparison sampler. Always is the stencil
// default noted on WGPUStencilFaceState.
enum WGPUCompareFunction : uint32_t {
  WGPUCompareFunction_Undefined = 0x0,
  WGPUCompareFunction_Always = 0x8,
};

// None draws triangles of either winding, so the front face never matters for pipelines left at
// the default.
enum WGPUCullMode : uint32_t {
  WGPUCullMode_None = 0x1,
};

// Only Success hands a usable pipeline to the async callback. The other statuses report why none
// was built, with the detail in the message.
enum WGPUCreatePipelineAsyncStatus : uint32_t {
  WGPUCreatePipelineAsyncStatus_Success = 0x1,
  WGPUCreatePipelineAsyncStatus_CallbackCancelled = 0x2,
  WGPUCreatePipelineAsyncStatus_ValidationError = 0x3,
  WGPUCreatePipelineAsyncStatus_InternalError = 0x4,
};

// Loss reasons not listed here can still arrive through the fixed 32-bit type, so a switch over
// this enumeration needs a default branch.
enum WGPUDeviceLostReason : uint32_t {
  WGPUDeviceLostReason_Destroyed = 0x2,
  WGPUDeviceLostReason_CallbackCancelled = 0x3,
  WGPUDeviceLostReason_FailedCreation = 0x4,
};

// No values are named, so the uncaptured-error callback can only report the error type as a number
// alongside its message.
enum WGPUErrorType : uint32_t {};

// The 16-bit unorm formats are accepted only when this feature appears in
// WGPUDeviceDescriptor::requiredFeatures. Check wgpuAdapterHasFeature first, because requesting an
// unsupported feature fails the device request.
enum WGPUFeatureName : uint32_t {
  WGPUFeatureName_Unorm16TextureFormats = 0x0005000C,  // r/rg/rgba16unorm images
};

// Compatibility accepts adapters with the reduced limits of compatibility mode. A zeroed options
// record resolves to Core.
enum WGPUFeatureLevel : uint32_t {
  WGPUFeatureLevel_Compatibility = 0x1,
  WGPUFeatureLevel_Core = 0x2,
};

// Linear blends neighbouring texels and needs a sampler bound as Filtering. Nearest takes the
// single closest texel.
enum WGPUFilterMode : uint32_t {
  WGPUFilterMode_Nearest = 0x1,
  WGPUFilterMode_Linear = 0x2,
};

// The winding only matters once a cull mode other than None is set.
enum WGPUFrontFace : uint32_t {
  WGPUFrontFace_CCW = 0x1,
};

// The strip index format must stay Undefined for list topologies such as TriangleList.
enum WGPUIndexFormat : uint32_t {
  WGPUIndexFormat_Undefined = 0x0,
};

// Load keeps the attachment's previous contents, and Clear replaces them with clearValue when the
// pass begins. A zeroed loadOp is Undefined and must be set for every colour attachment.
enum WGPULoadOp : uint32_t {
  WGPULoadOp_Load = 0x1,
  WGPULoadOp_Clear = 0x2,
};

// Only Success leaves the buffer mapped, so that wgpuBufferGetMappedRange or
// wgpuBufferGetConstMappedRange may be called. On Error the message says why.
enum WGPUMapAsyncStatus : uint32_t {
  WGPUMapAsyncStatus_Success = 0x1,
  WGPUMapAsyncStatus_Error = 0x3,
};

// Nearest uses a single mip level per sample instead of blending two.
enum WGPUMipmapFilterMode : uint32_t {
  WGPUMipmapFilterMode_Nearest = 0x1,
};

// Zero is Undefined here, so depthWriteEnabled in a zeroed depth-stencil state is neither true nor
// false.
enum WGPUOptionalBool : uint32_t {};

// This is a hint for choosing among several adapters. It does not fail the request when no such
// adapter exists.
enum WGPUPowerPreference : uint32_t {
  WGPUPowerPreference_HighPerformance = 0x2,
};

// Each three consecutive vertices form one triangle. For example, a draw of 3 vertices gives one
// triangle, and a draw of 4 still gives one with the fourth vertex unused.
enum WGPUPrimitiveTopology : uint32_t {
  WGPUPrimitiveTopology_TriangleList = 0x4,
};

// Any status other than Success is a failure, and the callback's message then carries the reason.
enum WGPURequestAdapterStatus : uint32_t {
  WGPURequestAdapterStatus_Success = 0x1,
};

// As with the adapter request, only Success yields a usable device; other values come with an
// explanatory message.
enum WGPURequestDeviceStatus : uint32_t {
  WGPURequestDeviceStatus_Success = 0x1,
};

// Written into WGPUChainedStruct::sType so the library knows which extension record the chain
// pointer leads to. It must match the record actually chained.
enum WGPUSType : uint32_t {
  WGPUSType_ShaderSourceWGSL = 0x2,
};

// Only Filtering samplers can be used with Linear filters. A layout entry with a zeroed sampler
// member declares no sampler binding at all.
enum WGPUSamplerBindingType : uint32_t {
  WGPUSamplerBindingType_Filtering = 0x2,
};

// Returned by wgpuAdapterGetInfo and wgpuAdapterGetLimits. Any other value means the output record
// must not be read.
enum WGPUStatus : uint32_t {
  WGPUStatus_Success = 0x1,
};

// Keep leaves the stencil value unchanged, so a default face state never alters the stencil
// buffer.
enum WGPUStencilOperation : uint32_t {
  WGPUStencilOperation_Keep = 0x1,
};

// BindingNotUsed is zero, so a zeroed storageTexture member declares no storage texture. WriteOnly
// suits compute shaders that only store results.
enum WGPUStorageTextureAccess : uint32_t {
  WGPUStorageTextureAccess_BindingNotUsed = 0x0,
  WGPUStorageTextureAccess_WriteOnly = 0x2,
  WGPUStorageTextureAccess_ReadOnly = 0x3,
};

// Store keeps what the pass wrote. A zeroed storeOp is Undefined and must be set.
enum WGPUStoreOp : uint32_t {
  WGPUStoreOp_Store = 0x1,
};

// All selects every aspect of the texture, and a colour format has only one.
enum WGPUTextureAspect : uint32_t {
  WGPUTextureAspect_All = 0x1,
};

// For 3D textures, size.depthOrArrayLayers counts depth slices. For 2D textures it counts array
// layers.
enum WGPUTextureDimension : uint32_t {
  WGPUTextureDimension_2D = 0x2,
  WGPUTextureDimension_3D = 0x3,
};

// This build numbers the formats differently from later public headers (RGBA8Unorm is
// 0x12 here).
enum WGPUTextureFormat : uint32_t {
  // In a view descriptor, Undefined means the texture's own format. In a storage layout entry it
  // goes with BindingNotUsed.
  WGPUTextureFormat_Undefined = 0x00,
  // Four 8-bit channels normalised to [0,1], so 4 bytes per texel. A 1920-pixel row is therefore
  // 7680 bytes, which is already a multiple of 256 (30 x 256).
  WGPUTextureFormat_RGBA8Unorm = 0x12,
  // Unsigned integer channels at 8 bytes per texel. Integer formats cannot be filtered, so they
  // are read with textureLoad rather than through a filtering sampler.
  WGPUTextureFormat_RGBA16Uint = 0x20,
  // The texture must be created on a device that required the matching feature. It uses 8 bytes
  // per texel, and each channel reads as its stored value divided by 65535.
  WGPUTextureFormat_RGBA16Unorm = 0x00050002,  // with WGPUFeatureName_Unorm16TextureFormats
  // Half floats at 8 bytes per texel. Core WebGPU allows this format to be filtered and used as a
  // render target.
  WGPUTextureFormat_RGBA16Float = 0x22,
  // 32-bit floats at 16 bytes per texel. Core WebGPU does not filter this format without an
  // optional feature, so it pairs with Nearest sampling or textureLoad.
  WGPUTextureFormat_RGBA32Float = 0x23,
};

// Zero here is BindingNotUsed, so a zeroed texture member declares no sampled texture. Float
// declares a filterable float binding.
enum WGPUTextureSampleType : uint32_t {
  WGPUTextureSampleType_BindingNotUsed = 0x0,
  WGPUTextureSampleType_Float = 0x2,
};

// Undefined in a view descriptor takes the texture's dimension. A 3D view samples the texture as a
// volume.
enum WGPUTextureViewDimension : uint32_t {
  WGPUTextureViewDimension_Undefined = 0x0,
  WGPUTextureViewDimension_2D = 0x2,
  WGPUTextureViewDimension_3D = 0x6,
};

enum WGPUVertexFormat : uint32_t {};

enum WGPUVertexStepMode : uint32_t {};

// Success means only that the wait call itself worked. The completed flag of each
// WGPUFutureWaitInfo must still be checked, as gpu::wait does.
enum WGPUWaitStatus : uint32_t {
  WGPUWaitStatus_Success = 0x1,
};

// ---- Flags (64-bit) ----------------------------------------------------------------

typedef WGPUFlags WGPUBufferUsage;
// Flags combine with |. MapRead may be combined only with CopyDst, so a readback copies into such
// a buffer and then maps it; MapWrite likewise pairs only with CopySrc.
static constexpr WGPUBufferUsage WGPUBufferUsage_MapRead = 0x1;
static constexpr WGPUBufferUsage WGPUBufferUsage_MapWrite = 0x2;
static constexpr WGPUBufferUsage WGPUBufferUsage_CopySrc = 0x4;
static constexpr WGPUBufferUsage WGPUBufferUsage_CopyDst = 0x8;
// A buffer filled by wgpuQueueWriteBuffer also needs CopyDst, for example Uniform | CopyDst gives
// 0x48.
static constexpr WGPUBufferUsage WGPUBufferUsage_Uniform = 0x40;
static constexpr WGPUBufferUsage WGPUBufferUsage_Storage = 0x80;

typedef WGPUFlags WGPUColorWriteMask;
// 0xF sets one bit each for red, green, blue and alpha.
static constexpr WGPUColorWriteMask WGPUColorWriteMask_All = 0xF;

typedef WGPUFlags WGPUMapMode;
// Read requires a buffer created with MapRead, and Write requires one created with MapWrite.
static constexpr WGPUMapMode WGPUMapMode_Read = 0x1;
static constexpr WGPUMapMode WGPUMapMode_Write = 0x2;

typedef WGPUFlags WGPUShaderStage;
// These are visibility bits of a layout entry. A binding can only be used from stages whose bit is
// set, for example Fragment | Compute gives 0x6 for both.
static constexpr WGPUShaderStage WGPUShaderStage_Fragment = 0x2;
static constexpr WGPUShaderStage WGPUShaderStage_Compute = 0x4;

typedef WGPUFlags WGPUTextureUsage;
// Usage is fixed when the texture is created, so the descriptor must include every bit the texture
// will ever need. For example, a compute-written image that is later sampled needs StorageBinding
// | TextureBinding.
static constexpr WGPUTextureUsage WGPUTextureUsage_CopySrc = 0x1;
static constexpr WGPUTextureUsage WGPUTextureUsage_CopyDst = 0x2;
static constexpr WGPUTextureUsage WGPUTextureUsage_TextureBinding = 0x4;
static constexpr WGPUTextureUsage WGPUTextureUsage_StorageBinding = 0x8;
static constexpr WGPUTextureUsage WGPUTextureUsage_RenderAttachment = 0x10;

// ---- Records needed by the callbacks -------------------------------------------------

// {nullptr, WGPU_STRLEN} is the null string; {p, WGPU_STRLEN} a NUL-terminated one.
struct WGPUStringView {
  // The view does not own its bytes. A string received in a callback must be copied, for example
  // with gpu::to_string, before the callback returns.
  const char* data;
  size_t length;  // default WGPU_STRLEN
};
// A pointer plus a size_t gives 16 bytes on a 64-bit target, which every size asserted in this
// header presumes.
static_assert(sizeof(WGPUStringView) == 16);
static_assert(offsetof(WGPUStringView, length) == 8);

// Heads every extension record. An extension is attached by pointing a nextInChain member at its
// chain header, and that record must stay valid for the call that reads it.
struct WGPUChainedStruct {
  WGPUChainedStruct* next;
  WGPUSType sType;
};
static_assert(sizeof(WGPUChainedStruct) == 16);
static_assert(offsetof(WGPUChainedStruct, sType) == 8);

// ---- Callback types ----------------------------------------------------------------

extern "C" {
// Every callback receives the two userdata pointers from its callback-info record unchanged. That
// is how a caller passes its own state in, for example a result slot on the stack of the thread
// that waits.
typedef void (*WGPUBufferMapCallback)(WGPUMapAsyncStatus status, WGPUStringView message, void* userdata1,
                                      void* userdata2);
typedef void (*WGPUCreateComputePipelineAsyncCallback)(WGPUCreatePipelineAsyncStatus status,
                                                       WGPUComputePipeline pipeline, WGPUStringView message,
                                                       void* userdata1, void* userdata2);
typedef void (*WGPUCreateRenderPipelineAsyncCallback)(WGPUCreatePipelineAsyncStatus status,
                                                      WGPURenderPipeline pipeline, WGPUStringView message,
                                                      void* userdata1, void* userdata2);
// Unlike the other callbacks, this one receives a pointer to the device handle rather than the
// handle itself.
typedef void (*WGPUDeviceLostCallback)(const WGPUDevice* device, WGPUDeviceLostReason reason,
                                       WGPUStringView message, void* userdata1, void* userdata2);
typedef void (*WGPURequestAdapterCallback)(WGPURequestAdapterStatus status, WGPUAdapter adapter,
                                           WGPUStringView message, void* userdata1, void* userdata2);
typedef void (*WGPURequestDeviceCallback)(WGPURequestDeviceStatus status, WGPUDevice device,
                                          WGPUStringView message, void* userdata1, void* userdata2);
typedef void (*WGPUUncapturedErrorCallback)(const WGPUDevice* device, WGPUErrorType type,
                                            WGPUStringView message, void* userdata1, void* userdata2);
}  // extern "C"

// ---- Records -----------------------------------------------------------------------
// Callback-info records: the callback mode has no default; futures waited on with
// wgpuInstanceWaitAny need WGPUCallbackMode_WaitAnyOnly.

struct WGPUBufferMapCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUBufferMapCallback callback;
  void* userdata1;
  void* userdata2;
};
// The record is five 8-byte slots: the 32-bit mode at 8 is followed by 4 padding bytes, so
// callback starts at 16.
static_assert(sizeof(WGPUBufferMapCallbackInfo) == 40);
static_assert(offsetof(WGPUBufferMapCallbackInfo, mode) == 8);
static_assert(offsetof(WGPUBufferMapCallbackInfo, callback) == 16);
static_assert(offsetof(WGPUBufferMapCallbackInfo, userdata2) == 32);

struct WGPUCreateComputePipelineAsyncCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUCreateComputePipelineAsyncCallback callback;
  void* userdata1;
  void* userdata2;
};
static_assert(sizeof(WGPUCreateComputePipelineAsyncCallbackInfo) == 40);
static_assert(offsetof(WGPUCreateComputePipelineAsyncCallbackInfo, callback) == 16);
static_assert(offsetof(WGPUCreateComputePipelineAsyncCallbackInfo, userdata2) == 32);

struct WGPUCreateRenderPipelineAsyncCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUCreateRenderPipelineAsyncCallback callback;
  void* userdata1;
  void* userdata2;
};
static_assert(sizeof(WGPUCreateRenderPipelineAsyncCallbackInfo) == 40);
static_assert(offsetof(WGPUCreateRenderPipelineAsyncCallbackInfo, callback) == 16);
static_assert(offsetof(WGPUCreateRenderPipelineAsyncCallbackInfo, userdata2) == 32);

// The mode chosen here also decides when a loss is reported. With AllowSpontaneous, the callback
// may run on a library thread while other work is in flight.
struct WGPUDeviceLostCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPUDeviceLostCallback callback;
  void* userdata1;
  void* userdata2;
};
static_assert(sizeof(WGPUDeviceLostCallbackInfo) == 40);
static_assert(offsetof(WGPUDeviceLostCallbackInfo, callback) == 16);
static_assert(offsetof(WGPUDeviceLostCallbackInfo, userdata2) == 32);

struct WGPURequestAdapterCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPURequestAdapterCallback callback;
  void* userdata1;
  void* userdata2;
};
static_assert(sizeof(WGPURequestAdapterCallbackInfo) == 40);
static_assert(offsetof(WGPURequestAdapterCallbackInfo, callback) == 16);
static_assert(offsetof(WGPURequestAdapterCallbackInfo, userdata2) == 32);

struct WGPURequestDeviceCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUCallbackMode mode;
  WGPURequestDeviceCallback callback;
  void* userdata1;
  void* userdata2;
};
static_assert(sizeof(WGPURequestDeviceCallbackInfo) == 40);
static_assert(offsetof(WGPURequestDeviceCallbackInfo, callback) == 16);
static_assert(offsetof(WGPURequestDeviceCallbackInfo, userdata2) == 32);

// This record has no mode member, so callback follows nextInChain directly at offset 8 and the
// record is 32 bytes rather than 40.
struct WGPUUncapturedErrorCallbackInfo {
  WGPUChainedStruct* nextInChain;
  WGPUUncapturedErrorCallback callback;
  void* userdata1;
  void* userdata2;
};
static_assert(sizeof(WGPUUncapturedErrorCallbackInfo) == 32);
static_assert(offsetof(WGPUUncapturedErrorCallbackInfo, callback) == 8);
static_assert(offsetof(WGPUUncapturedErrorCallbackInfo, userdata2) == 24);

// A future only identifies a pending request. The result itself arrives through the request's
// callback.
struct WGPUFuture {
  uint64_t id;
};
static_assert(sizeof(WGPUFuture) == 8);

// wgpuInstanceWaitAny writes completed, so the record must be writable and its flag read after the
// call.
struct WGPUFutureWaitInfo {
  WGPUFuture future;
  WGPUBool completed;
};
static_assert(sizeof(WGPUFutureWaitInfo) == 16);
static_assert(offsetof(WGPUFutureWaitInfo, completed) == 8);

// timedWaitAnyEnable must be 1 for wgpuInstanceWaitAny to accept a nonzero timeout such as the
// UINT64_MAX gpu::wait passes. timedWaitAnyMaxCount bounds how many futures one such wait may
// take.
struct WGPUInstanceCapabilities {
  WGPUChainedStruct* nextInChain;
  WGPUBool timedWaitAnyEnable;
  size_t timedWaitAnyMaxCount;
};
// The 24 bytes are an 8-byte pointer, a 4-byte flag, 4 padding bytes and an 8-byte count.
static_assert(sizeof(WGPUInstanceCapabilities) == 24);
static_assert(offsetof(WGPUInstanceCapabilities, timedWaitAnyEnable) == 8);
static_assert(offsetof(WGPUInstanceCapabilities, timedWaitAnyMaxCount) == 16);

// This build has no requiredFeatures/requiredLimits here: only the capabilities record.
struct WGPUInstanceDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUInstanceCapabilities capabilities;
};
// 32 bytes: 8 for nextInChain plus 24 for the embedded capabilities.
static_assert(sizeof(WGPUInstanceDescriptor) == 32);
static_assert(offsetof(WGPUInstanceDescriptor, capabilities) == 8);

// A zeroed record asks for the default Core level on any backend. forceFallbackAdapter set to 1
// asks for the library's fallback adapter instead of a hardware one.
struct WGPURequestAdapterOptions {
  WGPUChainedStruct* nextInChain;
  WGPUFeatureLevel featureLevel;  // default WGPUFeatureLevel_Core
  WGPUPowerPreference powerPreference;
  WGPUBool forceFallbackAdapter;
  WGPUBackendType backendType;
  WGPUSurface compatibleSurface;
};
// The four 32-bit members pack from 8 to 24 without padding, leaving the 8-byte surface pointer
// aligned at 24.
static_assert(sizeof(WGPURequestAdapterOptions) == 32);
static_assert(offsetof(WGPURequestAdapterOptions, featureLevel) == 8);
static_assert(offsetof(WGPURequestAdapterOptions, powerPreference) == 12);
static_assert(offsetof(WGPURequestAdapterOptions, forceFallbackAdapter) == 16);
static_assert(offsetof(WGPURequestAdapterOptions, backendType) == 20);
static_assert(offsetof(WGPURequestAdapterOptions, compatibleSurface) == 24);

// Filled by wgpuAdapterGetInfo; its strings are owned by the library until
// wgpuAdapterInfoFreeMembers.
struct WGPUAdapterInfo {
  WGPUChainedStruct* nextInChain;
  WGPUStringView vendor;
  WGPUStringView architecture;
  WGPUStringView device;
  WGPUStringView description;
  // Reports the backend the adapter actually runs on, which may differ from the Undefined that was
  // requested.
  WGPUBackendType backendType;
  WGPUAdapterType adapterType;
  uint32_t vendorID;
  uint32_t deviceID;
  uint32_t subgroupMinSize;
  uint32_t subgroupMaxSize;
};
// Four 16-byte string views run from 8 to 72, and six 32-bit members then fill 72 to 96.
static_assert(sizeof(WGPUAdapterInfo) == 96);
static_assert(offsetof(WGPUAdapterInfo, vendor) == 8);
static_assert(offsetof(WGPUAdapterInfo, device) == 40);
static_assert(offsetof(WGPUAdapterInfo, description) == 56);
static_assert(offsetof(WGPUAdapterInfo, backendType) == 72);
static_assert(offsetof(WGPUAdapterInfo, adapterType) == 76);
static_assert(offsetof(WGPUAdapterInfo, vendorID) == 80);
static_assert(offsetof(WGPUAdapterInfo, subgroupMaxSize) == 92);

// Every limit's default is WGPU_LIMIT_U32/U64_UNDEFINED (no requirement): zero is a real
// request, so fill the record with 0xFF bytes before setting the limits that matter.
// This build's record ends at maxImmediateSize (152 bytes; the library copies exactly that
// much, checked against a guard page). The per-stage storage limits of newer revisions are
// not members here: this build keeps them in a chained compatibility-mode record.
struct WGPULimits {
  WGPUChainedStruct* nextInChain;
  uint32_t maxTextureDimension1D;
  uint32_t maxTextureDimension2D;
  uint32_t maxTextureDimension3D;
  uint32_t maxTextureArrayLayers;
  uint32_t maxBindGroups;
  uint32_t maxBindGroupsPlusVertexBuffers;
  uint32_t maxBindingsPerBindGroup;
  uint32_t maxDynamicUniformBuffersPerPipelineLayout;
  uint32_t maxDynamicStorageBuffersPerPipelineLayout;
  uint32_t maxSampledTexturesPerShaderStage;
  uint32_t maxSamplersPerShaderStage;
  uint32_t maxStorageBuffersPerShaderStage;
  uint32_t maxStorageTexturesPerShaderStage;
  uint32_t maxUniformBuffersPerShaderStage;
  // Fourteen 32-bit limits end at 8 + 14*4 = 64, so this first 64-bit limit needs no padding.
  uint64_t maxUniformBufferBindingSize;
  uint64_t maxStorageBufferBindingSize;
  // Every uniform buffer offset used in a binding must be a multiple of this value. With 256, a
  // second record may start at 256 but not at 48.
  uint32_t minUniformBufferOffsetAlignment;
  uint32_t minStorageBufferOffsetAlignment;
  uint32_t maxVertexBuffers;
  // maxVertexBuffers ends at 92, so 4 padding bytes precede this 64-bit member at 96. A byte fill
  // of the record covers that padding too.
  uint64_t maxBufferSize;
  uint32_t maxVertexAttributes;
  uint32_t maxVertexBufferArrayStride;
  uint32_t maxInterStageShaderVariables;
  // Bounds how many targets one render pipeline and pass may write at once.
  uint32_t maxColorAttachments;
  uint32_t maxColorAttachmentBytesPerSample;
  uint32_t maxComputeWorkgroupStorageSize;
  uint32_t maxComputeInvocationsPerWorkgroup;
  uint32_t maxComputeWorkgroupSizeX;
  uint32_t maxComputeWorkgroupSizeY;
  uint32_t maxComputeWorkgroupSizeZ;
  uint32_t maxComputeWorkgroupsPerDimension;
  // The last member sits at 148, and 148 + 4 = 152 is the whole record, so there is no trailing
  // padding.
  uint32_t maxImmediateSize;
};
static_assert(sizeof(WGPULimits) == 152);
// Triviality lets memset fill the record with 0xFF bytes without running a constructor.
static_assert(std::is_trivial_v<WGPULimits>);  // byte-filled by callers
static_assert(offsetof(WGPULimits, maxTextureDimension1D) == 8);
static_assert(offsetof(WGPULimits, maxTextureDimension2D) == 12);
static_assert(offsetof(WGPULimits, maxUniformBuffersPerShaderStage) == 60);
static_assert(offsetof(WGPULimits, maxUniformBufferBindingSize) == 64);
static_assert(offsetof(WGPULimits, maxStorageBufferBindingSize) == 72);
static_assert(offsetof(WGPULimits, minUniformBufferOffsetAlignment) == 80);
static_assert(offsetof(WGPULimits, maxVertexBuffers) == 88);
static_assert(offsetof(WGPULimits, maxBufferSize) == 96);
static_assert(offsetof(WGPULimits, maxVertexAttributes) == 104);
static_assert(offsetof(WGPULimits, maxColorAttachments) == 116);
static_assert(offsetof(WGPULimits, maxComputeWorkgroupsPerDimension) == 144);
static_assert(offsetof(WGPULimits, maxImmediateSize) == 148);

struct WGPUQueueDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};
// An 8-byte pointer plus the 16-byte label gives 24; the label only names the queue in messages.
static_assert(sizeof(WGPUQueueDescriptor) == 24);
static_assert(offsetof(WGPUQueueDescriptor, label) == 8);

struct WGPUDeviceDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  // Counts the entries behind requiredFeatures. When no feature is needed, the count is 0 and the
  // pointer is null.
  size_t requiredFeatureCount;
  const WGPUFeatureName* requiredFeatures;
  // Null requests the default limits. A filled record must first be byte-filled with 0xFF as
  // WGPULimits describes, and no value may exceed what wgpuAdapterGetLimits reported.
  const WGPULimits* requiredLimits;
  WGPUQueueDescriptor defaultQueue;
  // Embedded by value, so the loss callback is set inside the device descriptor itself. It
  // occupies 40 bytes, from 72 to 112.
  WGPUDeviceLostCallbackInfo deviceLostCallbackInfo;
  WGPUUncapturedErrorCallbackInfo uncapturedErrorCallbackInfo;
};
// The 32-byte uncaptured-error record at 112 ends the descriptor at 144.
static_assert(sizeof(WGPUDeviceDescriptor) == 144);
static_assert(offsetof(WGPUDeviceDescriptor, label) == 8);
static_assert(offsetof(WGPUDeviceDescriptor, requiredFeatureCount) == 24);
static_assert(offsetof(WGPUDeviceDescriptor, requiredFeatures) == 32);
static_assert(offsetof(WGPUDeviceDescriptor, requiredLimits) == 40);
static_assert(offsetof(WGPUDeviceDescriptor, defaultQueue) == 48);
static_assert(offsetof(WGPUDeviceDescriptor, deviceLostCallbackInfo) == 72);
static_assert(offsetof(WGPUDeviceDescriptor, uncapturedErrorCallbackInfo) == 112);

// A zeroed extent has height and depth 0, which describes no texels. A 2D image therefore needs
// height and depthOrArrayLayers = 1 set by hand.
struct WGPUExtent3D {
  uint32_t width;
  uint32_t height;              // default 1
  uint32_t depthOrArrayLayers;  // default 1
};
static_assert(sizeof(WGPUExtent3D) == 12);
static_assert(offsetof(WGPUExtent3D, depthOrArrayLayers) == 8);

// The texel corner where a copy starts; a zeroed origin is the top-left texel of the first layer
// or slice.
struct WGPUOrigin3D {
  uint32_t x;
  uint32_t y;
  uint32_t z;
};
static_assert(sizeof(WGPUOrigin3D) == 12);
static_assert(offsetof(WGPUOrigin3D, z) == 8);

// Clear colour as four doubles, converted to the attachment's format when a pass with LoadOp Clear
// begins.
struct WGPUColor {
  double r;
  double g;
  double b;
  double a;
};
static_assert(sizeof(WGPUColor) == 32);
static_assert(offsetof(WGPUColor, a) == 24);

struct WGPUSamplerDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUAddressMode addressModeU;       // default WGPUAddressMode_ClampToEdge
  WGPUAddressMode addressModeV;       // default WGPUAddressMode_ClampToEdge
  WGPUAddressMode addressModeW;       // default WGPUAddressMode_ClampToEdge
  WGPUFilterMode magFilter;           // default WGPUFilterMode_Nearest
  WGPUFilterMode minFilter;           // default WGPUFilterMode_Nearest
  WGPUMipmapFilterMode mipmapFilter;  // default WGPUMipmapFilterMode_Nearest
  // Zeroed, lodMinClamp is the default 0, but lodMaxClamp is 0 instead of 32. That restricts every
  // sample to mip level 0.
  float lodMinClamp;
  float lodMaxClamp;  // default 32.0f
  WGPUCompareFunction compare;
  // Zeroed, this is 0, below the minimum of 1, so it must be set.
  uint16_t maxAnisotropy;  // default 1
};
// maxAnisotropy takes 2 bytes at 60, and the record rounds up to 64 for its 8-byte alignment.
static_assert(sizeof(WGPUSamplerDescriptor) == 64);
static_assert(offsetof(WGPUSamplerDescriptor, addressModeU) == 24);
static_assert(offsetof(WGPUSamplerDescriptor, magFilter) == 36);
static_assert(offsetof(WGPUSamplerDescriptor, mipmapFilter) == 44);
static_assert(offsetof(WGPUSamplerDescriptor, lodMinClamp) == 48);
static_assert(offsetof(WGPUSamplerDescriptor, lodMaxClamp) == 52);
static_assert(offsetof(WGPUSamplerDescriptor, compare) == 56);
static_assert(offsetof(WGPUSamplerDescriptor, maxAnisotropy) == 60);

struct WGPUBufferBindingLayout {
  WGPUChainedStruct* nextInChain;
  WGPUBufferBindingType type;  // default WGPUBufferBindingType_Uniform
  // 1 makes the offset for this binding come from the dynamicOffsets passed to each SetBindGroup
  // call.
  WGPUBool hasDynamicOffset;
  // 0 defers the size check to draw time. A nonzero value must not exceed any range later bound,
  // for example 48 for a 48-byte uniform record.
  uint64_t minBindingSize;
};
static_assert(sizeof(WGPUBufferBindingLayout) == 24);
static_assert(offsetof(WGPUBufferBindingLayout, type) == 8);
static_assert(offsetof(WGPUBufferBindingLayout, hasDynamicOffset) == 12);
static_assert(offsetof(WGPUBufferBindingLayout, minBindingSize) == 16);

struct WGPUSamplerBindingLayout {
  WGPUChainedStruct* nextInChain;
  WGPUSamplerBindingType type;  // default WGPUSamplerBindingType_Filtering
};
static_assert(sizeof(WGPUSamplerBindingLayout) == 16);
static_assert(offsetof(WGPUSamplerBindingLayout, type) == 8);

struct WGPUTextureBindingLayout {
  WGPUChainedStruct* nextInChain;
  WGPUTextureSampleType sampleType;        // default WGPUTextureSampleType_Float
  WGPUTextureViewDimension viewDimension;  // default WGPUTextureViewDimension_2D
  // Must stay 0 for textures created with sampleCount 1.
  WGPUBool multisampled;
};
static_assert(sizeof(WGPUTextureBindingLayout) == 24);
static_assert(offsetof(WGPUTextureBindingLayout, sampleType) == 8);
static_assert(offsetof(WGPUTextureBindingLayout, viewDimension) == 12);
static_assert(offsetof(WGPUTextureBindingLayout, multisampled) == 16);

struct WGPUStorageTextureBindingLayout {
  WGPUChainedStruct* nextInChain;
  WGPUStorageTextureAccess access;  // default WGPUStorageTextureAccess_WriteOnly
  // Must equal the format of the view that is bound; storage bindings do no format conversion.
  WGPUTextureFormat format;
  WGPUTextureViewDimension viewDimension;  // default WGPUTextureViewDimension_2D
};
static_assert(sizeof(WGPUStorageTextureBindingLayout) == 24);
static_assert(offsetof(WGPUStorageTextureBindingLayout, access) == 8);
static_assert(offsetof(WGPUStorageTextureBindingLayout, format) == 12);
static_assert(offsetof(WGPUStorageTextureBindingLayout, viewDimension) == 16);

// Zeroed, each of the four binding kinds is BindingNotUsed: an entry sets exactly one.
struct WGPUBindGroupLayoutEntry {
  WGPUChainedStruct* nextInChain;
  uint32_t binding;
  // A mask of WGPUShaderStage bits for the stages that see this binding.
  WGPUShaderStage visibility;
  // 0 declares a single binding rather than an array.
  uint32_t bindingArraySize;
  WGPUBufferBindingLayout buffer;
  WGPUSamplerBindingLayout sampler;
  // These initialisers spell out zero values. As a result, WGPUBindGroupLayoutEntry e{}; still
  // leaves the texture and storage texture kinds unused until one of them is assigned.
  WGPUTextureBindingLayout texture{nullptr, WGPUTextureSampleType_BindingNotUsed,
                                   WGPUTextureViewDimension_Undefined, 0};
  WGPUStorageTextureBindingLayout storageTexture{nullptr, WGPUStorageTextureAccess_BindingNotUsed,
                                                 WGPUTextureFormat_Undefined,
                                                 WGPUTextureViewDimension_Undefined};
};
// The 24-byte buffer layout sits at 32, the 16-byte sampler at 56, the 24-byte texture at 72 and
// the 24-byte storage texture at 96, ending exactly at 120.
static_assert(sizeof(WGPUBindGroupLayoutEntry) == 120);
static_assert(offsetof(WGPUBindGroupLayoutEntry, binding) == 8);
static_assert(offsetof(WGPUBindGroupLayoutEntry, visibility) == 16);
static_assert(offsetof(WGPUBindGroupLayoutEntry, bindingArraySize) == 24);
static_assert(offsetof(WGPUBindGroupLayoutEntry, buffer) == 32);
static_assert(offsetof(WGPUBindGroupLayoutEntry, sampler) == 56);
static_assert(offsetof(WGPUBindGroupLayoutEntry, texture) == 72);
static_assert(offsetof(WGPUBindGroupLayoutEntry, storageTexture) == 96);

struct WGPUBindGroupLayoutDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  size_t entryCount;
  // entryCount entries are read from here, and each binding number must be unique within the
  // layout.
  const WGPUBindGroupLayoutEntry* entries;
};
static_assert(sizeof(WGPUBindGroupLayoutDescriptor) == 40);
static_assert(offsetof(WGPUBindGroupLayoutDescriptor, entryCount) == 24);
static_assert(offsetof(WGPUBindGroupLayoutDescriptor, entries) == 32);

struct WGPUBindGroupEntry {
  WGPUChainedStruct* nextInChain;
  // Matches a binding of the layout. Exactly one of buffer, sampler or textureView is set,
  // according to that binding's kind.
  uint32_t binding;
  WGPUBuffer buffer;
  // For a uniform binding, the offset must be a multiple of minUniformBufferOffsetAlignment.
  uint64_t offset;
  // A zeroed entry has size 0, not WGPU_WHOLE_SIZE, so a buffer entry must set the size
  // explicitly.
  uint64_t size;  // default WGPU_WHOLE_SIZE
  WGPUSampler sampler;
  WGPUTextureView textureView;
};
// binding takes 4 bytes at 8 followed by 4 padding bytes, which places buffer at 16.
static_assert(sizeof(WGPUBindGroupEntry) == 56);
static_assert(offsetof(WGPUBindGroupEntry, binding) == 8);
static_assert(offsetof(WGPUBindGroupEntry, buffer) == 16);
static_assert(offsetof(WGPUBindGroupEntry, offset) == 24);
static_assert(offsetof(WGPUBindGroupEntry, size) == 32);
static_assert(offsetof(WGPUBindGroupEntry, sampler) == 40);
static_assert(offsetof(WGPUBindGroupEntry, textureView) == 48);

struct WGPUBindGroupDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  // Must be the layout the pipeline expects at the group index where this bind group is set.
  WGPUBindGroupLayout layout;
  size_t entryCount;
  const WGPUBindGroupEntry* entries;
};
static_assert(sizeof(WGPUBindGroupDescriptor) == 48);
static_assert(offsetof(WGPUBindGroupDescriptor, layout) == 24);
static_assert(offsetof(WGPUBindGroupDescriptor, entryCount) == 32);
static_assert(offsetof(WGPUBindGroupDescriptor, entries) == 40);

struct WGPUTextureDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  // Zero usage is invalid, so every texture needs at least one usage bit.
  WGPUTextureUsage usage;
  WGPUTextureDimension dimension;  // default WGPUTextureDimension_2D
  WGPUExtent3D size;
  WGPUTextureFormat format;
  // Zeroed, both counts are 0 rather than the default 1 and must be set.
  uint32_t mipLevelCount;  // default 1
  uint32_t sampleCount;    // default 1
  // With 0 here and viewFormats null, views can only use the texture's own format.
  size_t viewFormatCount;
  const WGPUTextureFormat* viewFormats;
};
// size is a 12-byte extent at 36, directly after the 4-byte dimension, and ends at 48 where format
// starts.
static_assert(sizeof(WGPUTextureDescriptor) == 80);
static_assert(offsetof(WGPUTextureDescriptor, usage) == 24);
static_assert(offsetof(WGPUTextureDescriptor, dimension) == 32);
static_assert(offsetof(WGPUTextureDescriptor, size) == 36);
static_assert(offsetof(WGPUTextureDescriptor, format) == 48);
static_assert(offsetof(WGPUTextureDescriptor, mipLevelCount) == 52);
static_assert(offsetof(WGPUTextureDescriptor, sampleCount) == 56);
static_assert(offsetof(WGPUTextureDescriptor, viewFormatCount) == 64);
static_assert(offsetof(WGPUTextureDescriptor, viewFormats) == 72);

// Format and dimension Undefined mean "as the texture".
struct WGPUTextureViewDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUTextureFormat format;
  WGPUTextureViewDimension dimension;
  uint32_t baseMipLevel;
  // Zeroed, this asks for no mip levels. Set WGPU_MIP_LEVEL_COUNT_UNDEFINED to take every level
  // from baseMipLevel, or give an explicit count such as 1.
  uint32_t mipLevelCount;  // default WGPU_MIP_LEVEL_COUNT_UNDEFINED
  uint32_t baseArrayLayer;
  // Zeroed it likewise asks for no layers, so set WGPU_ARRAY_LAYER_COUNT_UNDEFINED or a count.
  uint32_t arrayLayerCount;  // default WGPU_ARRAY_LAYER_COUNT_UNDEFINED
  WGPUTextureAspect aspect;  // default WGPUTextureAspect_All
  // 0 inherits the texture's usage.
  WGPUTextureUsage usage;
};
// usage is 64-bit, so 4 padding bytes after aspect (48 to 52) place it at 56.
static_assert(sizeof(WGPUTextureViewDescriptor) == 64);
static_assert(offsetof(WGPUTextureViewDescriptor, format) == 24);
static_assert(offsetof(WGPUTextureViewDescriptor, dimension) == 28);
static_assert(offsetof(WGPUTextureViewDescriptor, mipLevelCount) == 36);
static_assert(offsetof(WGPUTextureViewDescriptor, arrayLayerCount) == 44);
static_assert(offsetof(WGPUTextureViewDescriptor, aspect) == 48);
static_assert(offsetof(WGPUTextureViewDescriptor, usage) == 56);

struct WGPUBufferDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUBufferUsage usage;
  uint64_t size;
  // 1 returns the buffer already mapped, so wgpuBufferGetMappedRange works before any map request.
  // The size must then be a multiple of 4, and the buffer must be unmapped before the GPU uses it.
  WGPUBool mappedAtCreation;
};
static_assert(sizeof(WGPUBufferDescriptor) == 48);
static_assert(offsetof(WGPUBufferDescriptor, usage) == 24);
static_assert(offsetof(WGPUBufferDescriptor, size) == 32);
static_assert(offsetof(WGPUBufferDescriptor, mappedAtCreation) == 40);

// The source goes in a chained WGPUShaderSourceWGSL.
struct WGPUShaderModuleDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};
static_assert(sizeof(WGPUShaderModuleDescriptor) == 24);

struct WGPUShaderSourceWGSL {
  WGPUChainedStruct chain;  // sType WGPUSType_ShaderSourceWGSL
  // With an explicit length, the WGSL text does not need a terminating NUL.
  WGPUStringView code;
};
// The chain header is embedded by value at offset 0, so pointing a nextInChain at this record
// reaches it directly.
static_assert(sizeof(WGPUShaderSourceWGSL) == 32);
static_assert(offsetof(WGPUShaderSourceWGSL, code) == 16);

struct WGPUPipelineLayoutDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  size_t bindGroupLayoutCount;
  // The layout at index i becomes @group(i) in the shaders.
  const WGPUBindGroupLayout* bindGroupLayouts;
  // 0 when the shaders use no immediate data.
  uint32_t immediateSize;
};
static_assert(sizeof(WGPUPipelineLayoutDescriptor) == 48);
static_assert(offsetof(WGPUPipelineLayoutDescriptor, bindGroupLayoutCount) == 24);
static_assert(offsetof(WGPUPipelineLayoutDescriptor, bindGroupLayouts) == 32);
static_assert(offsetof(WGPUPipelineLayoutDescriptor, immediateSize) == 40);

// Sets a WGSL override constant by name. The double value is converted to the override's declared
// type.
struct WGPUConstantEntry {
  WGPUChainedStruct* nextInChain;
  WGPUStringView key;
  double value;
};
static_assert(sizeof(WGPUConstantEntry) == 32);
static_assert(offsetof(WGPUConstantEntry, key) == 8);
static_assert(offsetof(WGPUConstantEntry, value) == 24);

struct WGPUVertexAttribute {
  WGPUChainedStruct* nextInChain;
  WGPUVertexFormat format;
  uint64_t offset;
  uint32_t shaderLocation;
};
static_assert(sizeof(WGPUVertexAttribute) == 32);
static_assert(offsetof(WGPUVertexAttribute, format) == 8);
static_assert(offsetof(WGPUVertexAttribute, offset) == 16);
static_assert(offsetof(WGPUVertexAttribute, shaderLocation) == 24);

struct WGPUVertexBufferLayout {
  WGPUChainedStruct* nextInChain;
  WGPUVertexStepMode stepMode;
  uint64_t arrayStride;
  size_t attributeCount;
  const WGPUVertexAttribute* attributes;
};
static_assert(sizeof(WGPUVertexBufferLayout) == 40);
static_assert(offsetof(WGPUVertexBufferLayout, stepMode) == 8);
static_assert(offsetof(WGPUVertexBufferLayout, arrayStride) == 16);
static_assert(offsetof(WGPUVertexBufferLayout, attributeCount) == 24);
static_assert(offsetof(WGPUVertexBufferLayout, attributes) == 32);

struct WGPUVertexState {
  WGPUChainedStruct* nextInChain;
  WGPUShaderModule module;
  // Names the @vertex function in the module.
  WGPUStringView entryPoint;
  size_t constantCount;
  const WGPUConstantEntry* constants;
  // 0 with buffers null when the vertex shader reads no vertex buffer.
  size_t bufferCount;
  const WGPUVertexBufferLayout* buffers;
};
// The 16-byte entryPoint view at 16 pushes constantCount to 32.
static_assert(sizeof(WGPUVertexState) == 64);
static_assert(offsetof(WGPUVertexState, module) == 8);
static_assert(offsetof(WGPUVertexState, entryPoint) == 16);
static_assert(offsetof(WGPUVertexState, constantCount) == 32);
static_assert(offsetof(WGPUVertexState, constants) == 40);
static_assert(offsetof(WGPUVertexState, bufferCount) == 48);
static_assert(offsetof(WGPUVertexState, buffers) == 56);

struct WGPUPrimitiveState {
  WGPUChainedStruct* nextInChain;
  WGPUPrimitiveTopology topology;  // default WGPUPrimitiveTopology_TriangleList
  WGPUIndexFormat stripIndexFormat;
  WGPUFrontFace frontFace;  // default WGPUFrontFace_CCW
  WGPUCullMode cullMode;    // default WGPUCullMode_None
  // Must stay 0 unless the device was created with the feature that allows it.
  WGPUBool unclippedDepth;
};
static_assert(sizeof(WGPUPrimitiveState) == 32);
static_assert(offsetof(WGPUPrimitiveState, topology) == 8);
static_assert(offsetof(WGPUPrimitiveState, stripIndexFormat) == 12);
static_assert(offsetof(WGPUPrimitiveState, frontFace) == 16);
static_assert(offsetof(WGPUPrimitiveState, cullMode) == 20);
static_assert(offsetof(WGPUPrimitiveState, unclippedDepth) == 24);

// Only read when the depth-stencil format has a stencil aspect.
struct WGPUStencilFaceState {
  WGPUCompareFunction compare;       // default WGPUCompareFunction_Always
  WGPUStencilOperation failOp;       // default WGPUStencilOperation_Keep
  WGPUStencilOperation depthFailOp;  // default WGPUStencilOperation_Keep
  WGPUStencilOperation passOp;       // default WGPUStencilOperation_Keep
};
static_assert(sizeof(WGPUStencilFaceState) == 16);
static_assert(offsetof(WGPUStencilFaceState, passOp) == 12);

struct WGPUDepthStencilState {
  WGPUChainedStruct* nextInChain;
  WGPUTextureFormat format;
  WGPUOptionalBool depthWriteEnabled;
  WGPUCompareFunction depthCompare;
  WGPUStencilFaceState stencilFront;
  WGPUStencilFaceState stencilBack;
  // Zeroed, both masks are 0 rather than all ones, so stencil tests would read and write no bits.
  uint32_t stencilReadMask;   // default 0xFFFFFFFF
  uint32_t stencilWriteMask;  // default 0xFFFFFFFF
  int32_t depthBias;
  float depthBiasSlopeScale;
  float depthBiasClamp;
};
// Each 16-byte stencil face follows the other (20 to 36, 36 to 52). The masks then sit at 52 and
// 56, and depthBias at 60.
static_assert(sizeof(WGPUDepthStencilState) == 72);
static_assert(offsetof(WGPUDepthStencilState, format) == 8);
static_assert(offsetof(WGPUDepthStencilState, depthWriteEnabled) == 12);
static_assert(offsetof(WGPUDepthStencilState, depthCompare) == 16);
static_assert(offsetof(WGPUDepthStencilState, stencilFront) == 20);
static_assert(offsetof(WGPUDepthStencilState, stencilBack) == 36);
static_assert(offsetof(WGPUDepthStencilState, stencilReadMask) == 52);
static_assert(offsetof(WGPUDepthStencilState, depthBias) == 60);
static_assert(offsetof(WGPUDepthStencilState, depthBiasClamp) == 68);

// count must match the sampleCount of every attachment the pipeline draws into. Single-sampled
// targets need count 1 and mask 0xFFFFFFFF set by hand.
struct WGPUMultisampleState {
  WGPUChainedStruct* nextInChain;
  uint32_t count;  // default 1
  uint32_t mask;   // default 0xFFFFFFFF
  WGPUBool alphaToCoverageEnabled;
};
static_assert(sizeof(WGPUMultisampleState) == 24);
static_assert(offsetof(WGPUMultisampleState, count) == 8);
static_assert(offsetof(WGPUMultisampleState, mask) == 12);
static_assert(offsetof(WGPUMultisampleState, alphaToCoverageEnabled) == 16);

struct WGPUBlendComponent {
  WGPUBlendOperation operation;  // default WGPUBlendOperation_Add
  WGPUBlendFactor srcFactor;     // default WGPUBlendFactor_One
  WGPUBlendFactor dstFactor;     // default WGPUBlendFactor_Zero
};
static_assert(sizeof(WGPUBlendComponent) == 12);
static_assert(offsetof(WGPUBlendComponent, dstFactor) == 8);

// Zeroed, both components fall back to Add with One and Zero, so the output replaces the target.
struct WGPUBlendState {
  WGPUBlendComponent color;
  WGPUBlendComponent alpha;
};
static_assert(sizeof(WGPUBlendState) == 24);
static_assert(offsetof(WGPUBlendState, alpha) == 12);

struct WGPUColorTargetState {
  WGPUChainedStruct* nextInChain;
  // Must equal the format of the attachment bound at the same index in the render pass.
  WGPUTextureFormat format;
  // Null disables blending, and the fragment output is written directly.
  const WGPUBlendState* blend;
  WGPUColorWriteMask writeMask;  // default WGPUColorWriteMask_All
};
// format at 8 is 4 bytes, so blend lands at 16 after padding, and the 64-bit writeMask sits at 24.
static_assert(sizeof(WGPUColorTargetState) == 32);
static_assert(offsetof(WGPUColorTargetState, format) == 8);
static_assert(offsetof(WGPUColorTargetState, blend) == 16);
static_assert(offsetof(WGPUColorTargetState, writeMask) == 24);

struct WGPUFragmentState {
  WGPUChainedStruct* nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint;
  size_t constantCount;
  const WGPUConstantEntry* constants;
  // targets[i] describes the shader's @location(i) output and colorAttachments[i] of the pass.
  size_t targetCount;
  const WGPUColorTargetState* targets;
};
static_assert(sizeof(WGPUFragmentState) == 64);
static_assert(offsetof(WGPUFragmentState, module) == 8);
static_assert(offsetof(WGPUFragmentState, entryPoint) == 16);
static_assert(offsetof(WGPUFragmentState, constantCount) == 32);
static_assert(offsetof(WGPUFragmentState, constants) == 40);
static_assert(offsetof(WGPUFragmentState, targetCount) == 48);
static_assert(offsetof(WGPUFragmentState, targets) == 56);

struct WGPURenderPipelineDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  // Null asks the library to derive a layout from the shaders.
  WGPUPipelineLayout layout;
  WGPUVertexState vertex;
  WGPUPrimitiveState primitive;
  // Null when the pass has no depth-stencil attachment.
  const WGPUDepthStencilState* depthStencil;
  WGPUMultisampleState multisample;
  const WGPUFragmentState* fragment;
};
// vertex takes 32 to 96, primitive 96 to 128, multisample 136 to 160, and the fragment pointer
// ends the record at 168.
static_assert(sizeof(WGPURenderPipelineDescriptor) == 168);
static_assert(offsetof(WGPURenderPipelineDescriptor, label) == 8);
static_assert(offsetof(WGPURenderPipelineDescriptor, layout) == 24);
static_assert(offsetof(WGPURenderPipelineDescriptor, vertex) == 32);
static_assert(offsetof(WGPURenderPipelineDescriptor, primitive) == 96);
static_assert(offsetof(WGPURenderPipelineDescriptor, depthStencil) == 128);
static_assert(offsetof(WGPURenderPipelineDescriptor, multisample) == 136);
static_assert(offsetof(WGPURenderPipelineDescriptor, fragment) == 160);

struct WGPURenderPassColorAttachment {
  WGPUChainedStruct* nextInChain;
  // The texture behind this view needs RenderAttachment usage.
  WGPUTextureView view;
  uint32_t depthSlice;  // default WGPU_DEPTH_SLICE_UNDEFINED
  // Null for single-sampled attachments; only a multisampled view resolves into another view.
  WGPUTextureView resolveTarget;
  WGPULoadOp loadOp;
  WGPUStoreOp storeOp;
  // Only read when loadOp is Clear.
  WGPUColor clearValue;
};
// depthSlice takes 4 bytes at 16 plus padding, so resolveTarget sits at 24. The four doubles of
// clearValue fill 40 to 72.
static_assert(sizeof(WGPURenderPassColorAttachment) == 72);
static_assert(offsetof(WGPURenderPassColorAttachment, view) == 8);
static_assert(offsetof(WGPURenderPassColorAttachment, depthSlice) == 16);
static_assert(offsetof(WGPURenderPassColorAttachment, resolveTarget) == 24);
static_assert(offsetof(WGPURenderPassColorAttachment, loadOp) == 32);
static_assert(offsetof(WGPURenderPassColorAttachment, storeOp) == 36);
static_assert(offsetof(WGPURenderPassColorAttachment, clearValue) == 40);

struct WGPURenderPassDepthStencilAttachment {
  WGPUChainedStruct* nextInChain;
  WGPUTextureView view;
  WGPULoadOp depthLoadOp;
  WGPUStoreOp depthStoreOp;
  // When depthLoadOp is Clear, this must be set within [0,1]. A zeroed value reads as 0.0, not as
  // the NaN that marks it unset.
  float depthClearValue;  // default WGPU_DEPTH_CLEAR_VALUE_UNDEFINED
  WGPUBool depthReadOnly;
  WGPULoadOp stencilLoadOp;
  WGPUStoreOp stencilStoreOp;
  uint32_t stencilClearValue;
  WGPUBool stencilReadOnly;
};
static_assert(sizeof(WGPURenderPassDepthStencilAttachment) == 48);
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, view) == 8);
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, depthLoadOp) == 16);
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, depthClearValue) == 24);
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, stencilLoadOp) == 32);
static_assert(offsetof(WGPURenderPassDepthStencilAttachment, stencilReadOnly) == 44);

// Needs a query set, which no function here creates, so passes leave timestampWrites null.
struct WGPUPassTimestampWrites {
  WGPUChainedStruct* nextInChain;
  WGPUQuerySet querySet;
  uint32_t beginningOfPassWriteIndex;  // default WGPU_QUERY_SET_INDEX_UNDEFINED
  uint32_t endOfPassWriteIndex;        // default WGPU_QUERY_SET_INDEX_UNDEFINED
};
static_assert(sizeof(WGPUPassTimestampWrites) == 24);
static_assert(offsetof(WGPUPassTimestampWrites, beginningOfPassWriteIndex) == 16);
static_assert(offsetof(WGPUPassTimestampWrites, endOfPassWriteIndex) == 20);

struct WGPURenderPassDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  // colorAttachmentCount attachments are read from colorAttachments, and their views must all have
  // the same size.
  size_t colorAttachmentCount;
  const WGPURenderPassColorAttachment* colorAttachments;
  const WGPURenderPassDepthStencilAttachment* depthStencilAttachment;
  WGPUQuerySet occlusionQuerySet;
  const WGPUPassTimestampWrites* timestampWrites;
};
static_assert(sizeof(WGPURenderPassDescriptor) == 64);
static_assert(offsetof(WGPURenderPassDescriptor, colorAttachmentCount) == 24);
static_assert(offsetof(WGPURenderPassDescriptor, colorAttachments) == 32);
static_assert(offsetof(WGPURenderPassDescriptor, depthStencilAttachment) == 40);
static_assert(offsetof(WGPURenderPassDescriptor, occlusionQuerySet) == 48);
static_assert(offsetof(WGPURenderPassDescriptor, timestampWrites) == 56);

// The @workgroup_size of the named entry point, times the dispatch counts, gives the number of
// invocations.
struct WGPUComputeState {
  WGPUChainedStruct* nextInChain;
  WGPUShaderModule module;
  WGPUStringView entryPoint;
  size_t constantCount;
  const WGPUConstantEntry* constants;
};
static_assert(sizeof(WGPUComputeState) == 48);
static_assert(offsetof(WGPUComputeState, entryPoint) == 16);
static_assert(offsetof(WGPUComputeState, constantCount) == 32);

struct WGPUComputePipelineDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  WGPUPipelineLayout layout;
  WGPUComputeState compute;
};
// The layout handle at 24 is followed by the 48-byte compute state, from 32 to 80.
static_assert(sizeof(WGPUComputePipelineDescriptor) == 80);
static_assert(offsetof(WGPUComputePipelineDescriptor, layout) == 24);
static_assert(offsetof(WGPUComputePipelineDescriptor, compute) == 32);

struct WGPUComputePassDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
  const WGPUPassTimestampWrites* timestampWrites;
};
static_assert(sizeof(WGPUComputePassDescriptor) == 32);
static_assert(offsetof(WGPUComputePassDescriptor, timestampWrites) == 24);

struct WGPUCommandEncoderDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};
// The label names the encoder in validation messages.
static_assert(sizeof(WGPUCommandEncoderDescriptor) == 24);

struct WGPUCommandBufferDescriptor {
  WGPUChainedStruct* nextInChain;
  WGPUStringView label;
};
static_assert(sizeof(WGPUCommandBufferDescriptor) == 24);

struct WGPUTexelCopyBufferLayout {
  uint64_t offset;
  // Copies between a buffer and a texture need a multiple of 256. For example, a 1000-pixel RGBA8
  // row of 4000 bytes pads to 4096.
  uint32_t bytesPerRow;   // default WGPU_COPY_STRIDE_UNDEFINED
  // Zeroed, this is 0, below any nonzero copy height. Set WGPU_COPY_STRIDE_UNDEFINED for
  // single-layer copies, or at least the number of rows.
  uint32_t rowsPerImage;  // default WGPU_COPY_STRIDE_UNDEFINED
};
static_assert(sizeof(WGPUTexelCopyBufferLayout) == 16);
static_assert(offsetof(WGPUTexelCopyBufferLayout, bytesPerRow) == 8);
static_assert(offsetof(WGPUTexelCopyBufferLayout, rowsPerImage) == 12);

struct WGPUTexelCopyBufferInfo {
  WGPUTexelCopyBufferLayout layout;
  WGPUBuffer buffer;
};
static_assert(sizeof(WGPUTexelCopyBufferInfo) == 24);
static_assert(offsetof(WGPUTexelCopyBufferInfo, buffer) == 16);

struct WGPUTexelCopyTextureInfo {
  WGPUTexture texture;
  uint32_t mipLevel;
  WGPUOrigin3D origin;
  WGPUTextureAspect aspect;  // default WGPUTextureAspect_All
};
// The layout is texture at 0, mipLevel at 8, the 12-byte origin from 12 to 24 and aspect at 24,
// padded to 32.
static_assert(sizeof(WGPUTexelCopyTextureInfo) == 32);
static_assert(offsetof(WGPUTexelCopyTextureInfo, mipLevel) == 8);
static_assert(offsetof(WGPUTexelCopyTextureInfo, origin) == 12);
static_assert(offsetof(WGPUTexelCopyTextureInfo, aspect) == 24);

// ---- Functions ---------------------------------------------------------------------

extern "C" {

// gpu::wait needs the descriptor to set capabilities.timedWaitAnyEnable = 1.
WGPUInstance wgpuCreateInstance(const WGPUInstanceDescriptor* descriptor);
// Returns at once. With WaitAnyOnly, the adapter reaches the callback during a later
// wgpuInstanceWaitAny on the returned future.
WGPUFuture wgpuInstanceRequestAdapter(WGPUInstance instance, const WGPURequestAdapterOptions* options,
                                      WGPURequestAdapterCallbackInfo callbackInfo);
// Runs the callbacks of finished futures and sets their completed flags. A timeout of 0 only
// polls, while UINT64_MAX, as in gpu::wait, blocks until a future finishes.
WGPUWaitStatus wgpuInstanceWaitAny(WGPUInstance instance, size_t futureCount, WGPUFutureWaitInfo* futures,
                                   uint64_t timeoutNS);
void wgpuInstanceRelease(WGPUInstance instance);

WGPUFuture wgpuAdapterRequestDevice(WGPUAdapter adapter, const WGPUDeviceDescriptor* descriptor,
                                    WGPURequestDeviceCallbackInfo callbackInfo);
WGPUStatus wgpuAdapterGetInfo(WGPUAdapter adapter, WGPUAdapterInfo* info);
// Reports the adapter's maxima, which cap every value put into requiredLimits.
WGPUStatus wgpuAdapterGetLimits(WGPUAdapter adapter, WGPULimits* limits);
WGPUBool wgpuAdapterHasFeature(WGPUAdapter adapter, WGPUFeatureName feature);
// Takes the record by value. Pass the record wgpuAdapterGetInfo filled, and read none of its
// strings afterwards.
void wgpuAdapterInfoFreeMembers(WGPUAdapterInfo adapterInfo);
void wgpuAdapterRelease(WGPUAdapter adapter);

// The queue handle is owned through gpu::Queue and released like any other handle.
WGPUQueue wgpuDeviceGetQueue(WGPUDevice device);
WGPUSampler wgpuDeviceCreateSampler(WGPUDevice device, const WGPUSamplerDescriptor* descriptor);
WGPUBindGroupLayout wgpuDeviceCreateBindGroupLayout(WGPUDevice device,
                                                    const WGPUBindGroupLayoutDescriptor* descriptor);
WGPUTexture wgpuDeviceCreateTexture(WGPUDevice device, const WGPUTextureDescriptor* descriptor);
WGPUBuffer wgpuDeviceCreateBuffer(WGPUDevice device, const WGPUBufferDescriptor* descriptor);
WGPUShaderModule wgpuDeviceCreateShaderModule(WGPUDevice device,
                                              const WGPUShaderModuleDescriptor* descriptor);
WGPUPipelineLayout wgpuDeviceCreatePipelineLayout(WGPUDevice device,
                                                  const WGPUPipelineLayoutDescriptor* descriptor);
WGPURenderPipeline wgpuDeviceCreateRenderPipeline(WGPUDevice device,
                                                  const WGPURenderPipelineDescriptor* descriptor);
// Compile on the library's worker threads; the callback hands over the pipeline.
WGPUFuture wgpuDeviceCreateRenderPipelineAsync(WGPUDevice device,
                                               const WGPURenderPipelineDescriptor* descriptor,
                                               WGPUCreateRenderPipelineAsyncCallbackInfo callbackInfo);
WGPUBindGroup wgpuDeviceCreateBindGroup(WGPUDevice device, const WGPUBindGroupDescriptor* descriptor);
// The encoder records passes and copies until wgpuCommandEncoderFinish. It cannot record anything
// after finishing.
WGPUCommandEncoder wgpuDeviceCreateCommandEncoder(WGPUDevice device,
                                                  const WGPUCommandEncoderDescriptor* descriptor);
void wgpuDeviceRelease(WGPUDevice device);

// bufferOffset and size must be multiples of 4. The write is ordered before any later
// wgpuQueueSubmit on this queue.
void wgpuQueueWriteBuffer(WGPUQueue queue, WGPUBuffer buffer, uint64_t bufferOffset, const void* data,
                          size_t size);
// Unlike buffer-to-texture copies, dataLayout.bytesPerRow has no 256-byte rule here, so a
// 1000-pixel RGBA8 row may be exactly 4000 bytes.
void wgpuQueueWriteTexture(WGPUQueue queue, const WGPUTexelCopyTextureInfo* destination, const void* data,
                           size_t dataSize, const WGPUTexelCopyBufferLayout* dataLayout,
                           const WGPUExtent3D* writeSize);
// Buffers run in submission order, and a submitted command buffer cannot be submitted again.
void wgpuQueueSubmit(WGPUQueue queue, size_t commandCount, const WGPUCommandBuffer* commands);
void wgpuQueueRelease(WGPUQueue queue);

// A null descriptor makes a view of the whole texture in its own format.
WGPUTextureView wgpuTextureCreateView(WGPUTexture texture, const WGPUTextureViewDescriptor* descriptor);
void wgpuTextureRelease(WGPUTexture texture);
void wgpuTextureViewRelease(WGPUTextureView textureView);
void wgpuSamplerRelease(WGPUSampler sampler);
void wgpuBindGroupLayoutRelease(WGPUBindGroupLayout bindGroupLayout);
void wgpuBindGroupRelease(WGPUBindGroup bindGroup);
void wgpuPipelineLayoutRelease(WGPUPipelineLayout pipelineLayout);
void wgpuShaderModuleRelease(WGPUShaderModule shaderModule);
void wgpuRenderPipelineRelease(WGPURenderPipeline renderPipeline);
WGPUComputePipeline wgpuDeviceCreateComputePipeline(WGPUDevice device,
                                                    const WGPUComputePipelineDescriptor* descriptor);
WGPUFuture wgpuDeviceCreateComputePipelineAsync(WGPUDevice device,
                                                const WGPUComputePipelineDescriptor* descriptor,
                                                WGPUCreateComputePipelineAsyncCallbackInfo callbackInfo);
void wgpuComputePipelineRelease(WGPUComputePipeline computePipeline);

// offset must be a multiple of 8 and size a multiple of 4. After Success the range stays mapped
// until wgpuBufferUnmap.
WGPUFuture wgpuBufferMapAsync(WGPUBuffer buffer, WGPUMapMode mode, size_t offset, size_t size,
                              WGPUBufferMapCallbackInfo callbackInfo);
// The pointer is valid only while the buffer is mapped, and must not be used after
// wgpuBufferUnmap.
const void* wgpuBufferGetConstMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
void* wgpuBufferGetMappedRange(WGPUBuffer buffer, size_t offset, size_t size);
void wgpuBufferUnmap(WGPUBuffer buffer);
void wgpuBufferRelease(WGPUBuffer buffer);

// The pass locks the encoder. It must be ended with wgpuRenderPassEncoderEnd before the encoder
// records anything else or finishes.
WGPURenderPassEncoder wgpuCommandEncoderBeginRenderPass(WGPUCommandEncoder commandEncoder,
                                                        const WGPURenderPassDescriptor* descriptor);
// Offsets and size must be multiples of 4. The source needs CopySrc usage and the destination
// CopyDst.
void wgpuCommandEncoderCopyBufferToBuffer(WGPUCommandEncoder commandEncoder, WGPUBuffer source,
                                          uint64_t sourceOffset, WGPUBuffer destination,
                                          uint64_t destinationOffset, uint64_t size);
void wgpuCommandEncoderCopyBufferToTexture(WGPUCommandEncoder commandEncoder,
                                           const WGPUTexelCopyBufferInfo* source,
                                           const WGPUTexelCopyTextureInfo* destination,
                                           const WGPUExtent3D* copySize);
// For readback, bytesPerRow must be a multiple of 256, and the destination needs CopyDst, plus
// MapRead if the CPU is to map it.
void wgpuCommandEncoderCopyTextureToBuffer(WGPUCommandEncoder commandEncoder,
                                           const WGPUTexelCopyTextureInfo* source,
                                           const WGPUTexelCopyBufferInfo* destination,
                                           const WGPUExtent3D* copySize);
WGPUCommandBuffer wgpuCommandEncoderFinish(WGPUCommandEncoder commandEncoder,
                                           const WGPUCommandBufferDescriptor* descriptor);
void wgpuCommandEncoderRelease(WGPUCommandEncoder commandEncoder);
void wgpuCommandBufferRelease(WGPUCommandBuffer commandBuffer);

void wgpuRenderPassEncoderSetPipeline(WGPURenderPassEncoder renderPassEncoder, WGPURenderPipeline pipeline);
// groupIndex selects @group(groupIndex). dynamicOffsetCount must equal the number of
// dynamic-offset bindings in that group's layout, so it is 0 with null when there are none.
void wgpuRenderPassEncoderSetBindGroup(WGPURenderPassEncoder renderPassEncoder, uint32_t groupIndex,
                                       WGPUBindGroup group, size_t dynamicOffsetCount,
                                       const uint32_t* dynamicOffsets);
// With TriangleList, a vertexCount of 3 and instanceCount 1 draw one triangle. An instanceCount of
// 0 draws nothing.
void wgpuRenderPassEncoderDraw(WGPURenderPassEncoder renderPassEncoder, uint32_t vertexCount,
                               uint32_t instanceCount, uint32_t firstVertex, uint32_t firstInstance);
void wgpuRenderPassEncoderEnd(WGPURenderPassEncoder renderPassEncoder);
void wgpuRenderPassEncoderRelease(WGPURenderPassEncoder renderPassEncoder);

WGPUComputePassEncoder wgpuCommandEncoderBeginComputePass(WGPUCommandEncoder commandEncoder,
                                                          const WGPUComputePassDescriptor* descriptor);
void wgpuComputePassEncoderSetPipeline(WGPUComputePassEncoder computePassEncoder,
                                       WGPUComputePipeline pipeline);
void wgpuComputePassEncoderSetBindGroup(WGPUComputePassEncoder computePassEncoder, uint32_t groupIndex,
                                        WGPUBindGroup group, size_t dynamicOffsetCount,
                                        const uint32_t* dynamicOffsets);
// The counts are in workgroups, not invocations. For a 1920x1080 image with 8x8 workgroups,
// (1920+7)/8 = 240 by (1080+7)/8 = 135.
void wgpuComputePassEncoderDispatchWorkgroups(WGPUComputePassEncoder computePassEncoder,
                                              uint32_t workgroupCountX, uint32_t workgroupCountY,
                                              uint32_t workgroupCountZ);
// Ends the pass and unlocks the encoder, which is required before it finishes or begins another
// pass.
void wgpuComputePassEncoderEnd(WGPUComputePassEncoder computePassEncoder);
void wgpuComputePassEncoderRelease(WGPUComputePassEncoder computePassEncoder);

}  // extern "C"
