#pragma once

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string>

// One linked GLSL program from a vertex and a fragment file. Uniform
// locations are looked up by name on every set, on whatever program is
// current: call use() first. The shader owns the program object and deletes
// it once, when it goes (the GL context must still be current); it moves,
// leaving the source empty, and never copies.
class Shader {
public:
    // Throws when a file cannot be read; compile and link errors are only
    // printed, and ID still names a program.
    Shader(const char* vertexPath, const char* fragmentPath);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    Shader(Shader&& other) noexcept;
    Shader& operator=(Shader&& other) noexcept;

    void use();
    void setFloat(const std::string& name, float value);
    void setInt(const std::string& name, int value);
    void setVec3(const std::string& name, const glm::vec3& value);
    void setMat4(const std::string& name, const glm::mat4& value);

    GLuint ID = 0; // 0 once moved from

private:
    void checkCompileErrors(GLuint object, std::string type);
};

// The shader folder beside the working directory, or the source tree's when
// the client runs from a build folder two levels down.
struct ShaderFiles {
    std::string vertex;
    std::string fragment;
    bool foundHere; // the vertex file opened under "shaders/"
};
ShaderFiles chooseShaderFiles(const std::string& vertexName, const std::string& fragmentName);
