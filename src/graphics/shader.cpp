/*
 * Reads a vertex and a fragment GLSL file, compiles each stage, links them into one program whose
 * handle is kept in ID, and then frees the stage objects. File errors are logged and rethrown.
 * Compile and link errors are only logged through checkCompileErrors. Moving a Shader hands ID
 * over and zeroes the source, so exactly one object deletes the program. The setters look up the
 * uniform by name on every call and write to whichever program is current. chooseShaderFiles picks
 * the shader folder by probing the vertex file.
 */
#include "graphics/shader.h"

#include "platform/log_lines.h"

#include <fstream>
#include <glm/gtc/type_ptr.hpp>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

std::string readShaderText(std::ifstream& file)
{
    std::stringstream text;
    // Copies the whole file buffer in one step.
    text << file.rdbuf();
    file.close();
    return text.str();
}

GLuint compileStage(GLenum stage, const std::string& source)
{
    // Returns the handle even when compilation fails; the caller checks the status afterwards.
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

} // namespace

Shader::Shader(const char* vertexPath, const char* fragmentPath)
{
    std::string vertexCode;
    std::string fragmentCode;
    try {
        std::ifstream vertexFile(vertexPath);
        std::ifstream fragmentFile(fragmentPath);
        // These checks run before exceptions are enabled, so a missing file gets a message that
        // names its path.
        if (!vertexFile.is_open())
            throw std::runtime_error(std::string("Failed to open vertex shader: ") + vertexPath);
        if (!fragmentFile.is_open())
            throw std::runtime_error(std::string("Failed to open fragment shader: ") + fragmentPath);
        // From here on, a failed or bad read throws into the catch below.
        vertexFile.exceptions(std::ifstream::failbit | std::ifstream::badbit);
        fragmentFile.exceptions(std::ifstream::failbit | std::ifstream::badbit);
        vertexCode = readShaderText(vertexFile);
        fragmentCode = readShaderText(fragmentFile);
    } catch (const std::exception& error) {
        logLine("ERROR::SHADER::FILE_NOT_SUCCESFULLY_READ: ", error.what());
        // Rethrows after logging, so no program is built from a missing or partial source.
        throw;
    }

    GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexCode);
    checkCompileErrors(vertex, "VERTEX");
    GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentCode);
    checkCompileErrors(fragment, "FRAGMENT");

    ID = glCreateProgram();
    glAttachShader(ID, vertex);
    glAttachShader(ID, fragment);
    glLinkProgram(ID);
    checkCompileErrors(ID, "PROGRAM");

    // The linked program keeps both stages attached, so deleting them here only marks them for
    // deletion along with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

Shader::~Shader()
{
    if (ID != 0)
        glDeleteProgram(ID);
}

// The source's ID becomes 0, so its destructor skips glDeleteProgram.
Shader::Shader(Shader&& other) noexcept : ID(std::exchange(other.ID, 0)) { }

Shader& Shader::operator=(Shader&& other) noexcept
{
    // Without this check, a self-move would delete the program and keep its dead name in ID.
    if (this != &other) {
        if (ID != 0)
            glDeleteProgram(ID);
        ID = std::exchange(other.ID, 0);
    }
    return *this;
}

void Shader::use()
{
    glUseProgram(ID);
}

void Shader::setFloat(const std::string& name, float value)
{
    // An unknown name gives location -1, and GL silently ignores a uniform write to -1.
    glUniform1f(glGetUniformLocation(ID, name.c_str()), value);
}

void Shader::setInt(const std::string& name, int value)
{
    glUniform1i(glGetUniformLocation(ID, name.c_str()), value);
}

void Shader::setVec3(const std::string& name, const glm::vec3& value)
{
    glUniform3fv(glGetUniformLocation(ID, name.c_str()), 1, glm::value_ptr(value));
}

void Shader::setMat4(const std::string& name, const glm::mat4& value)
{
    glUniformMatrix4fv(glGetUniformLocation(ID, name.c_str()), 1, GL_FALSE, glm::value_ptr(value));
}

void Shader::checkCompileErrors(GLuint object, std::string type)
{
    // Longer logs are cut to 1023 characters plus the terminating NUL.
    constexpr int kLogSize = 1024;
    GLint success = 0;
    GLchar infoLog[kLogSize] = {};
    // Only the exact string "PROGRAM" selects the link-status queries; every other type is treated
    // as a shader stage.
    const bool program = type == "PROGRAM";
    if (program)
        glGetProgramiv(object, GL_LINK_STATUS, &success);
    else
        glGetShaderiv(object, GL_COMPILE_STATUS, &success);
    if (success)
        return;
    if (program)
        glGetProgramInfoLog(object, kLogSize, nullptr, infoLog);
    else
        glGetShaderInfoLog(object, kLogSize, nullptr, infoLog);
    logLine(program ? "ERROR::PROGRAM_LINKING_ERROR of type: " : "ERROR::SHADER_COMPILATION_ERROR of type: ", type,
            "\n", infoLog, "\n -- --------------------------------------------------- -- ");
}

// Only the vertex file is probed, and the fragment path follows it unchecked. For example, if
// "shaders/skybox_vertex.glsl" opens, both paths are under "shaders/" and foundHere is true;
// otherwise both are under "../../shaders/" and nothing is checked.
ShaderFiles chooseShaderFiles(const std::string& vertexName, const std::string& fragmentName)
{
    const std::string here = "shaders/";
    if (std::ifstream(here + vertexName).is_open())
        return {here + vertexName, here + fragmentName, true};
    const std::string up = "../../shaders/";
    return {up + vertexName, up + fragmentName, false};
}
