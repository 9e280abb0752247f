/*
 * Checks that Shader builds GL programs from shader files and how it reports failure, then how
 * Renderer::init finds its shader folder, all against a live GL context. The fixture writes a
 * small working vertex and fragment pair into a temporary folder, and each test builds a Shader
 * from paths there. Each test captures what the code prints with stdoutOf and compares it,
 * together with any exception thrown and the state of the GL program object. The Renderer tests
 * change the working directory to the source tree, to a build-like folder two levels below a
 * symlinked shaders folder, or to an empty folder.
 */
#include "gl_test_support.h"

#include "graphics/renderer.h"
#include "graphics/shader.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Passes the position straight through, so it compiles and links with any fragment shader that
// declares nothing else.
const char* kVertex = "#version 330 core\nlayout (location = 0) in vec3 aPos;\n"
                      "void main() { gl_Position = vec4(aPos, 1.0); }\n";
// The uniform feeds the output colour, so it stays active and glGetUniformLocation can find it for
// the read-back in the uniform test.
const char* kFragment = "#version 330 core\nout vec4 FragColor;\nuniform float level;\n"
                        "void main() { FragColor = vec4(level); }\n";
// The separator the shader prints after a compile log; the compile error test looks for it after
// the fragment header.
const std::string kRule = "\n -- --------------------------------------------------- -- \n";

class ShaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GL_CONTEXT();
        writeWholeFile(dir.file("good.vert"), kVertex);
        writeWholeFile(dir.file("good.frag"), kFragment);
    }
    // Builds a path inside the temporary folder; the file need not exist, which the missing-file
    // cases rely on.
    std::string path(const char* name) const { return dir.file(name); }
    TempDir dir;
};

} // namespace

TEST_F(ShaderTest, MissingFileErrorNamesTheFile)
{
    struct Case {
        std::string vertex, fragment, message;
    };
    // The thrown message names the full path, and the printed line is that same message behind the
    // error tag, so the shader both logs and throws.
    const Case cases[] = {
        {path("none.vert"), path("good.frag"), "Failed to open vertex shader: " + path("none.vert")},
        {path("good.vert"), path("none.frag"), "Failed to open fragment shader: " + path("none.frag")},
        // Both missing: the vertex file is named, it is opened first.
        {path("none.vert"), path("none.frag"), "Failed to open vertex shader: " + path("none.vert")},
    };
    for (const Case& c : cases) {
        std::string thrown;
        // The try sits inside the captured lambda so the line printed before the throw is captured
        // too; with no throw, thrown stays empty and the first check fails.
        std::string out = stdoutOf([&] {
            try {
                Shader shader(c.vertex.c_str(), c.fragment.c_str());
            } catch (const std::runtime_error& error) {
                thrown = error.what();
            }
        });
        EXPECT_EQ(thrown, c.message);
        EXPECT_EQ(out, "ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: " + c.message + "\n");
    }
}

// A compile error is logged, not thrown: the program object is still created and only fails to
// link.
TEST_F(ShaderTest, CompileErrorsAreLoggedAndTheProgramStillExists)
{
    writeWholeFile(path("bad.frag"), "#version 330 core\nvoid main() { this is not glsl }\n");
    std::unique_ptr<Shader> shader;
    // Held in a unique_ptr so the shader outlives the lambda that captures its output.
    std::string out
        = stdoutOf([&] { shader = std::make_unique<Shader>(path("good.vert").c_str(), path("bad.frag").c_str()); });
    GLuint id = shader->ID;
    EXPECT_TRUE(glIsProgram(id));
    EXPECT_EQ(out.find("ERROR::SHADER_COMPILATION_ERROR of type: VERTEX"), std::string::npos);
    size_t fragment = out.find("ERROR::SHADER_COMPILATION_ERROR of type: FRAGMENT\n");
    // An ASSERT, so the search for the separator that starts at this position only runs when the
    // header was found.
    ASSERT_NE(fragment, std::string::npos) << out;
    EXPECT_NE(out.find(kRule, fragment), std::string::npos);
    EXPECT_NE(out.find("ERROR::PROGRAM_LINKING_ERROR of type: PROGRAM\n"), std::string::npos);
    // Starts at GL_TRUE so a query that wrote nothing would not pass as a failed link.
    GLint linked = GL_TRUE;
    glGetProgramiv(id, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_FALSE);
}

// The program goes with its last owner, once: a moved-from shader deletes
// nothing, so the program the new owner uses stays valid until it goes.
TEST_F(ShaderTest, ProgramIsDeletedOnceByItsLastOwner)
{
    GLuint id = 0;
    {
        // Held in an optional so the moved-from shader can be destroyed while the new owner still
        // lives.
        std::optional<Shader> first;
        first.emplace(path("good.vert").c_str(), path("good.frag").c_str());
        id = first->ID;
        ASSERT_TRUE(glIsProgram(id));

        Shader second(std::move(*first));
        // A zero ID leaves the moved-from destructor nothing to delete.
        EXPECT_EQ(first->ID, 0u);
        first.reset();
        EXPECT_TRUE(glIsProgram(id));
        EXPECT_EQ(second.ID, id);

        // Taking another program's place deletes the one held before.
        Shader third(path("good.vert").c_str(), path("good.frag").c_str());
        GLuint replaced = third.ID;
        // Move assignment deletes third's own program before taking second's.
        third = std::move(second);
        EXPECT_FALSE(glIsProgram(replaced));
        EXPECT_TRUE(glIsProgram(id));
    }
    // Leaving the block destroys third and the moved-from second; the program is gone and none of
    // these steps left a GL error.
    EXPECT_FALSE(glIsProgram(id));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShaderTest, GoodProgramLinksSilentlyAndIgnoresUnknownUniforms)
{
    std::string out = stdoutOf([&] {
        Shader shader(path("good.vert").c_str(), path("good.frag").c_str());
        shader.use();
        shader.setFloat("level", 0.5f);
        // Undeclared names get location -1, which glUniform calls ignore, so these setters must
        // neither print nor raise a GL error.
        shader.setFloat("notDeclared", 1.0f);
        shader.setInt("alsoMissing", 3);
        shader.setVec3("missingVector", {1, 2, 3});
        shader.setMat4("missingMatrix", glm::mat4(1.0f));
        GLfloat level = 0;
        // Reads the value back from the program itself, showing setFloat wrote to the program in
        // use.
        glGetUniformfv(shader.ID, glGetUniformLocation(shader.ID, "level"), &level);
        EXPECT_EQ(level, 0.5f);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(RendererInit, LogsEachStepAndFindsTheShaderFolder)
{
    REQUIRE_GL_CONTEXT();
    // Runs from the source tree so the relative path shaders/vertex.glsl resolves on the first
    // try.
    ScopedWorkingDirectory inSource(ZORV_SOURCE_DIR);
    Renderer renderer;
    std::string out = stdoutOf([&] { renderer.init(); });
    EXPECT_EQ(out, "Renderer::init() starting...\n"
                   "Main vertex shader found at: shaders/vertex.glsl\n"
                   "Compiling Main Shader...\n"
                   "Shadow vertex shader found at: shaders/shadow_depth_vertex.glsl\n"
                   "Compiling Depth Shader...\n"
                   "Initializing Meshes...\n"
                   "Renderer::init() done.\n");
    EXPECT_EQ(renderer.sphereIndexCount, 6144);
    EXPECT_NE(renderer.wedgeVAO, 0u);

    // Every sampler has its own unit from the start, before any part is drawn.
    GLint unit = -1;
    GLuint program = renderer.mainShader->ID;
    // Each sampler name is checked against the texture unit init already assigned to it.
    for (auto [name, expected] : {std::pair {"skybox", 0}, {"shadowMap", 1}, {"faceTexture", 2}}) {
        glGetUniformiv(program, glGetUniformLocation(program, name), &unit);
        EXPECT_EQ(unit, expected) << name;
    }
}

TEST(RendererInit, FallsBackTwoFoldersUp)
{
    REQUIRE_GL_CONTEXT();
    TempDir dir;
    std::filesystem::create_directories(dir.file("build/bin"));
    // The shaders folder sits two levels above build/bin, where only the ../../ fallback reaches
    // it.
    std::filesystem::create_directory_symlink(std::string(ZORV_SOURCE_DIR) + "/shaders", dir.file("shaders"));
    ScopedWorkingDirectory inBuild(dir.file("build/bin"));
    Renderer renderer;
    std::string out = stdoutOf([&] { renderer.init(); });
    EXPECT_NE(out.find("Main vertex shader not found at: shaders/vertex.glsl trying ../../\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Shadow vertex shader not found at: shaders/shadow_depth_vertex.glsl trying ../../\n"),
              std::string::npos);
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

TEST(RendererInit, UnreadableShaderThrowsOut)
{
    REQUIRE_GL_CONTEXT();
    TempDir empty;
    // With no shaders anywhere, the error names the ../../ path, the last place init tries, and
    // the exception reaches the caller.
    ScopedWorkingDirectory nowhere(empty.path());
    Renderer renderer;
    bool threw = false;
    std::string out = stdoutOf([&] {
        try {
            renderer.init();
        } catch (const std::runtime_error&) {
            threw = true;
        }
    });
    EXPECT_TRUE(threw);
    EXPECT_NE(out.find("ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: Failed to open vertex shader: "
                       "../../shaders/vertex.glsl\n"),
              std::string::npos)
        << out;
}
