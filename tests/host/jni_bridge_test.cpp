// The JNI host bridge on a real Java VM. The activity stand-ins are compiled by javac into a folder
// that is not on the VM's class path: only their own class loader finds them, so a native thread's
// FindClass fails as it does on Android, and the bridge must work all the same.
#include <gtest/gtest.h>
#include <jni.h>
#include <stdlib.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/AdmobHelper.h"
#include "engine/Director.h"
#include "engine/headless/Headless.h"
#include "host/HostMethods.h"
#include "host/android/JniHostBridge.h"

#ifndef VX_TEST_CLASSES
#error "VX_TEST_CLASSES names the folder of the compiled activity stand-ins"
#endif

namespace {

constexpr const char* kOldActivity = "org/vexlomir/babycare/OldActivity";

// What the VM printed: its JNI checks' warnings land here.
std::mutex vmOutputMutex;
std::string vmOutput;

jint JNICALL keepVmOutput(FILE*, const char* format, va_list args) {
    char buf[4096];
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    std::lock_guard<std::mutex> lock(vmOutputMutex);
    vmOutput += buf;
    return n;
}

std::string takeVmOutput() {
    std::lock_guard<std::mutex> lock(vmOutputMutex);
    std::string out;
    out.swap(vmOutput);
    return out;
}

// One VM per process (a process cannot make a second one), with JNI checks on: a call made while
// an exception is pending ends the process, as it would on a phone, and a call that should have
// checked for one is reported.
JavaVM* javaVm() {
    static JavaVM* vm = [] {
        JavaVM* made = nullptr;
        JNIEnv* env = nullptr;
        JavaVMOption options[] = {{const_cast<char*>("-Xcheck:jni"), nullptr},
                                  {const_cast<char*>("-Djava.class.path="), nullptr},
                                  {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(keepVmOutput)}};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_6;
        args.nOptions = 3;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        if (JNI_CreateJavaVM(&made, reinterpret_cast<void**>(&env), &args) != JNI_OK) return (JavaVM*)nullptr;
        return made;
    }();
    return vm;
}

JNIEnv* mainEnv() {
    JNIEnv* env = nullptr;
    if (javaVm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return nullptr;
    return env;
}

// Throws away what a test's own JNI calls leave: a pending exception fails the test instead.
bool failed(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

// new URLClassLoader(new URL[] {new File(dir).toURI().toURL()}), as a global reference.
jobject classLoaderFor(JNIEnv* env, const std::string& dir) {
    env->PushLocalFrame(32);
    jobject loader = nullptr;
    jclass fileClass = env->FindClass("java/io/File");
    jclass uriClass = env->FindClass("java/net/URI");
    jclass urlClass = env->FindClass("java/net/URL");
    jclass loaderClass = env->FindClass("java/net/URLClassLoader");
    jstring path = env->NewStringUTF(dir.c_str());
    if (!failed(env)) {
        jobject file =
            env->NewObject(fileClass, env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;)V"), path);
        jobject uri = failed(env) ? nullptr
                                  : env->CallObjectMethod(
                                        file, env->GetMethodID(fileClass, "toURI", "()Ljava/net/URI;"));
        jobject url =
            failed(env) ? nullptr
                        : env->CallObjectMethod(uri, env->GetMethodID(uriClass, "toURL", "()Ljava/net/URL;"));
        jobjectArray urls = failed(env) ? nullptr : env->NewObjectArray(1, urlClass, url);
        if (urls && !failed(env))
            loader = env->NewObject(loaderClass,
                                    env->GetMethodID(loaderClass, "<init>", "([Ljava/net/URL;)V"), urls);
        if (failed(env)) loader = nullptr;
    }
    if (loader) loader = env->NewGlobalRef(loader);
    env->PopLocalFrame(nullptr);
    return loader;
}

class JniBridge : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(javaVm(), nullptr) << "no Java VM";
        env = mainEnv();
        ASSERT_NE(env, nullptr);
        loader = classLoaderFor(env, VX_TEST_CLASSES);
        ASSERT_NE(loader, nullptr);
        // The stand-ins are not on the class path: a plain FindClass cannot see them.
        EXPECT_EQ(env->FindClass(host::kActivityClass), nullptr);
        env->ExceptionClear();
        takeCalls();
    }
    void TearDown() override {
        std::string said = takeVmOutput();
        EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
        director.reset();
        bridge.reset();
        if (loader) env->DeleteGlobalRef(loader);
        eng::setLogSink(nullptr);
    }

    // A director whose host calls go through `bridge`, for the game's own requests.
    void startEngine() {
        store = std::filesystem::temp_directory_path() / ("vx-jni-" + std::to_string(getpid()));
        eng::Services s;
        s.audio = &audio;
        s.host = bridge.get();
        s.log = &log;
        s.settingsFolder = store.string();
        director = std::make_unique<eng::Director>(s);
        eng::setLogSink(&log);
    }

    // What the stand-in noted, "method@thread,..."; forgets it.
    std::string takeCalls() {
        env->PushLocalFrame(16);
        std::string out = "(the stand-in could not be asked)";
        jstring name = env->NewStringUTF("org.vexlomir.babycare.AppActivity");
        jclass loaderClass = env->GetObjectClass(loader);
        jmethodID loadClass =
            env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        auto cls = static_cast<jclass>(env->CallObjectMethod(loader, loadClass, name));
        if (!failed(env) && cls) {
            jmethodID take = env->GetStaticMethodID(cls, "takeCalls", "()Ljava/lang/String;");
            auto str = failed(env) ? nullptr : static_cast<jstring>(env->CallStaticObjectMethod(cls, take));
            if (!failed(env) && str) {
                const char* chars = env->GetStringUTFChars(str, nullptr);
                out = chars;
                env->ReleaseStringUTFChars(str, chars);
            }
        }
        env->PopLocalFrame(nullptr);
        return out;
    }

    JNIEnv* env = nullptr;
    jobject loader = nullptr;
    std::unique_ptr<host::JniHostBridge> bridge;
    eng::headless::RecordingAudio audio;
    eng::headless::RecordingLog log;
    std::filesystem::path store;
    std::unique_ptr<eng::Director> director;
};

TEST_F(JniBridge, EveryGameRequestCallsItsMethodOnce) {
    bridge = host::JniHostBridge::create(env, loader, host::kActivityClass,
                                         {std::begin(host::kHostMethods), std::end(host::kHostMethods)});
    ASSERT_TRUE(bridge);
    startEngine();
    AdmobHelper::showAdFullScreen();
    AdmobHelper::SHOW_CHARTBOOST_FULLSCREEN();
    AdmobHelper::showVideo();
    AdmobHelper::exitDialog();
    AdmobHelper::rateUs();
    AdmobHelper::moreGames();
    AdmobHelper::shareApp();
    const char* t = "@main";
    EXPECT_EQ(takeCalls(), std::string("showFullAd") + t + ",showChartboost_FULLAD" + t + ",displayVideoAds" +
                               t + ",extiDialog" + t + ",rateUs" + t + ",moreGames" + t + ",shareApp" + t);
    EXPECT_TRUE(log.withPrefix("host bridge").empty()) << log.withPrefix("host bridge").front();
    for (const char* line : {"Android full screen called", "CHARTBOOST FULLAD CALLED", "showVideo"})
        EXPECT_TRUE(log.contains(line)) << line;
    std::filesystem::remove_all(store);
}

TEST_F(JniBridge, MissingOrFailingMethodsLogAndTheNextCallStillWorks) {
    bridge = host::JniHostBridge::create(env, loader, kOldActivity,
                                         {std::begin(host::kHostMethods), std::end(host::kHostMethods)});
    ASSERT_TRUE(bridge);
    startEngine();
    // A method the class lacks (it has moreGames(int) only): the engine's line, no exception left.
    EXPECT_FALSE(eng::callHostStatic(kOldActivity, "moreGames", "()V"));
    EXPECT_TRUE(
        log.contains("host bridge: static method moreGames()V not found in " + std::string(kOldActivity)));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(eng::callHostStatic(kOldActivity, "rateUs", "()V"));
    EXPECT_EQ(takeCalls(), "rateUs@main");

    // A method that throws is found; what it threw is logged and cleared.
    EXPECT_TRUE(eng::callHostStatic(kOldActivity, "extiDialog", "()V"));
    EXPECT_TRUE(log.contains("host bridge: extiDialog in " + std::string(kOldActivity) +
                             " threw java.lang.IllegalStateException: no window to show the dialog in"));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(eng::callHostStatic(kOldActivity, "shareApp", "()V"));
    EXPECT_EQ(takeCalls(), "shareApp@main");

    // A missing class, a method never looked up before, and one with arguments.
    EXPECT_FALSE(eng::callHostStatic("org/vexlomir/babycare/NoSuchActivity", "rateUs", "()V"));
    EXPECT_TRUE(log.contains(
        "host bridge: static method rateUs()V not found in org/vexlomir/babycare/NoSuchActivity"));
    EXPECT_TRUE(eng::callHostStatic(host::kActivityClass, "moreGames", "()V"));
    EXPECT_FALSE(eng::callHostStatic(host::kActivityClass, "moreGames", "(I)V"));
    EXPECT_EQ(takeCalls(), "moreGames@main");
    EXPECT_FALSE(env->ExceptionCheck());
    std::filesystem::remove_all(store);
}

TEST_F(JniBridge, CallsFromOtherNativeThreadsWork) {
    bridge = host::JniHostBridge::create(env, loader, host::kActivityClass,
                                         {std::begin(host::kHostMethods), std::end(host::kHostMethods)});
    ASSERT_TRUE(bridge);
    auto worker = [this](const char* method, bool& plainFindClassFailed, bool& detachedAfter) {
        // On this thread FindClass sees only the system's classes, as on Android.
        JNIEnv* own = nullptr;
        javaVm()->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr);
        plainFindClassFailed = own->FindClass(host::kActivityClass) == nullptr;
        own->ExceptionClear();
        javaVm()->DetachCurrentThread();
        for (int i = 0; i < 50; ++i) bridge->callStatic(host::kActivityClass, method, "()V");
        // The bridge attached this thread for each call and let it go again.
        JNIEnv* after = nullptr;
        detachedAfter = javaVm()->GetEnv(reinterpret_cast<void**>(&after), JNI_VERSION_1_6) == JNI_EDETACHED;
    };
    bool failedA = false, failedB = false, detachedA = false, detachedB = false;
    std::thread a(worker, "rateUs", std::ref(failedA), std::ref(detachedA));
    std::thread b(worker, "shareApp", std::ref(failedB), std::ref(detachedB));
    a.join();
    b.join();
    EXPECT_TRUE(failedA && failedB);
    EXPECT_TRUE(detachedA && detachedB);
    std::string calls = takeCalls();
    size_t rate = 0, share = 0, pos = 0;
    for (; (pos = calls.find("rateUs@vexlomir host call", pos)) != std::string::npos; ++pos) ++rate;
    for (pos = 0; (pos = calls.find("shareApp@vexlomir host call", pos)) != std::string::npos; ++pos) ++share;
    EXPECT_EQ(rate, 50u);
    EXPECT_EQ(share, 50u);

    // A thread the VM already knows keeps its attachment.
    std::thread c([this] {
        JNIEnv* own = nullptr;
        javaVm()->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr);
        EXPECT_TRUE(bridge->callStatic(host::kActivityClass, "extiDialog", "()V"));
        JNIEnv* after = nullptr;
        EXPECT_EQ(javaVm()->GetEnv(reinterpret_cast<void**>(&after), JNI_VERSION_1_6), JNI_OK);
        javaVm()->DetachCurrentThread();
    });
    c.join();
    EXPECT_NE(takeCalls().find("extiDialog@"), std::string::npos);
}

}  // namespace
