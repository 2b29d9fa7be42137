// now.exe carries a version resource, as Windows reads it for the file's
// properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

class VersionResource : public testing::Test {
protected:
	void SetUp() override
	{
		DWORD size = GetFileVersionInfoSizeA(NOW_PROGRAM, nullptr);
		ASSERT_NE(size, 0U) << "no version resource; error " << GetLastError();
		data_.resize(size);
		ASSERT_TRUE(GetFileVersionInfoA(NOW_PROGRAM, 0, size, data_.data()));
	}

	// Looks up one string in the block SetUp loaded. A missing or empty entry becomes "(none)", so
	// a failed comparison shows that text instead of reading a null pointer.
	std::string value(const char *name)
	{
		void *text = nullptr;
		UINT length = 0;
		const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
		if (!VerQueryValueA(data_.data(), path.c_str(), &text, &length) || length == 0)
			return "(none)";
		return static_cast<const char *>(text);
	}

	// VerQueryValueA hands back pointers into this buffer, so it must not be resized while one is
	// in use.
	std::vector<char> data_;
};

TEST_F(VersionResource, NamesTheProductAndItsVersion)
{
	EXPECT_EQ(value("ProductName"), "now");
	EXPECT_EQ(value("FileDescription"), NOW_DESCRIPTION);
	EXPECT_EQ(value("ProductVersion"), NOW_VERSION);
	EXPECT_EQ(value("FileVersion"), NOW_VERSION);
	// Searching backwards from position 0 can match only at the start, making this a prefix test.
	EXPECT_EQ(value("LegalCopyright").rfind("Copyright", 0), 0U) << value("LegalCopyright");

	VS_FIXEDFILEINFO *fixed = nullptr;
	UINT length = 0;
	ASSERT_TRUE(VerQueryValueA(data_.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
	ASSERT_GE(length, sizeof *fixed);
	EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDU);
	// The fourth part, the low word of dwFileVersionLS, is left out: MS 0x00010002 with LS
	// 0x00030000 gives "1.2.3".
	const std::string numeric = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
	                            std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
	                            std::to_string(HIWORD(fixed->dwFileVersionLS));
	EXPECT_EQ(numeric, NOW_VERSION);
}

}  // namespace
